#pragma once
// The installation's anonymous identifier for analytics: a random UUID kept
// in a small file so one installation counts as one user across launches.
// It names no person and is never derived from machine or user data.
// Thread-compatible: call once at start-up.
#include <filesystem>
#include <string>

namespace zorel::platform {

// Reads the identifier from `file`, or creates one and writes it atomically
// (temporary file, then rename). When the file cannot be written the new
// identifier is still returned, for this run only.
std::string loadOrCreateInstallationId(const std::filesystem::path& file);

// "$XDG_DATA_HOME/zorel/analytics-installation-id" (~/.local/share when unset).
std::filesystem::path defaultInstallationIdPath();

}  // namespace zorel::platform
