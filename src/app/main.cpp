/*
 * Hands the command line to app_main, which never returns.
 */
#include "app/run.h"

int main(int argc, char** argv) { tavro::app::app_main(argc, argv); }
