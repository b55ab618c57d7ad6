// The program's one PC client: made once by init_pcbooks during start-up,
// before any command is served, and never replaced or destroyed (detached
// threads may still reach it while the process ends).
// Thread rules: use_automation_mode is called before init_pcbooks.
// init_pcbooks is safe to call from several threads (the first call makes
// the client, later ones do nothing); running_client may be called from any
// thread and takes no lock.
#pragma once

#include <filesystem>
#include <memory>

#include "pcclient/pc_client.h"

namespace tavro::pcclient {

// What a use of the client before start-up made it ends with.
inline constexpr char kNotStarted[] = "pcbooks not started";

// Called by the program's entry points before start-up: in automation mode
// the client probes only the discovery targets the environment names (see
// default_client_config). Off until called.
void use_automation_mode(bool automation);

// Makes the client over `data_folder` (see open_client) and, when a PC is
// joined and books wait, starts their download.
void init_pcbooks(const std::filesystem::path& data_folder);

// Null before init_pcbooks.
std::shared_ptr<PcClient> running_client();

}  // namespace tavro::pcclient
