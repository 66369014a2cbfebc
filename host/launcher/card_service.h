// The memory-card editing service this program hands its launcher: it reads
// the two 128 KiB card images the runtime plays with, keeps an editable
// draft of each, and writes a card back only after both backup folders hold
// a verified copy of the file it replaces. Single saves go in and out as
// ".mcs" files (the save's 128-byte directory frame, then its blocks).
// Launcher interface thread only.
#pragma once

#include "launcher/saves/card_service.h"

#include <filesystem>

// The table of version 1. Backup folders are remembered in the file set by
// card_service_set_settings_file (none: only for the instance's life).
const RecompCardService* card_service_table();
void card_service_set_settings_file(const std::filesystem::path& path);
// The folder relative card paths are found in (the runtime's: the program's).
void card_service_set_base_folder(const std::filesystem::path& folder);
