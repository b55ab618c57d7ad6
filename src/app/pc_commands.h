#pragma once
// The PC client's commands. Run to completion in the dispatcher, on the
// main thread: `pc_state` (the status the page polls), `pc_auto` (stores
// the auto setting), `pc_forget` (unpairs from the PC), `pc_download`
// (queues a PC book) and `pc_cancel` (takes it off the queue and stops its
// transfer). Begun in the dispatcher and answered later: `pc_remove`
// (marks the removal and cancels a download there, in the order of the
// calls; its wait for the download thread and its delete run on the pool
// its row gives it, and a removal of a book whose removal is under way is
// answered with that one). Run as
// tasks whose blocking work goes to the blocking pool: `pc_find`
// (discovery), `pc_join` (asks a PC to let this device in), `pc_books` (the
// PC's book list, fetched first when `refresh` is true), `pc_cover` (the
// cached cover of a PC book, the path in its record form, always a JSON
// string, "" for none), `pc_sync` (a places sync now), `pc_tv` and
// `pc_tv_state` (the PC's TV player; every request may wait 25 s, so they
// never hold a worker thread).
// Thread rules: the client takes its own locks; the task commands never
// block a worker thread on the network themselves. Every one but
// `pc_download` needs the client (the command table says so).

#include "app/dispatcher.h"

namespace tavro::app {

Outcome pc_state_command(const CommandEnv& env, const Args& args);
Outcome pc_auto_command(const CommandEnv& env, const Args& args);
Outcome pc_forget_command(const CommandEnv& env, const Args& args);

Outcome pc_find_command(const CommandEnv& env, const Args& args);
Outcome pc_join_command(const CommandEnv& env, const Args& args);
Outcome pc_books_command(const CommandEnv& env, const Args& args);
Outcome pc_cover_command(const CommandEnv& env, const Args& args);

Outcome pc_download_command(const CommandEnv& env, const Args& args);
Outcome pc_cancel_command(const CommandEnv& env, const Args& args);
Outcome pc_remove_command(const CommandEnv& env, const Args& args);
Outcome pc_sync_command(const CommandEnv& env, const Args& args);
Outcome pc_tv_command(const CommandEnv& env, const Args& args);
Outcome pc_tv_state_command(const CommandEnv& env, const Args& args);

}  // namespace tavro::app
