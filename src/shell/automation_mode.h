#pragma once
// Automation mode: the program runs for a test or a WebDriver session. It is
// on when the command line gave the option "--automation" (read by the
// program's one reader of its options, before any "--") or TAVRO_AUTOMATION
// is "1". In this mode the shell lets WebDriver drive the window and runs
// without the single instance, the updater takes its endpoint and key from
// the environment, and the PC client probes only the discovery targets the
// environment names.
// Thread rules: reads the environment; call before threads change it.

namespace tavro::shell {

inline constexpr char kAutomationSwitch[] = "--automation";

// `switch_given`: the command line's options held kAutomationSwitch.
bool automation_mode(bool switch_given);

}  // namespace tavro::shell
