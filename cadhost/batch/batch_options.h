// The command-line options of cadbatch and their parsing.
#pragma once

#include "cadhost/options/option_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cadbatch {

struct BatchOptions {
  std::vector<std::string> paths;       // drawings, or folders searched for them
  std::optional<std::string> out;       // --out FOLDER
  std::vector<std::string> selections;  // --select TEXT, each an answer that adds; "all" when none
  bool explode = false;                 // --explode
  bool groupByLayer = false;            // --group-by-layer
  bool colours = false;                 // --colours
  bool png = false;                     // --png
  std::optional<bool> yUp;              // --y-up / --no-y-up; the stored setting otherwise
  std::optional<std::string> script;    // --script FILE instead of the export
  int jobs = 0;                         // --jobs N; 0: the processors we may use
  double timeoutSeconds = 600;          // --timeout SECONDS
  std::optional<uint64_t> memoryBytes;  // --memory SIZE; 0: none; unset: the default
  bool force = false;                   // --force
  bool quiet = false;                   // --quiet
  std::optional<std::string> report;    // --report FILE
  std::optional<std::string> html;      // --html FILE
  bool strict = false;                  // --strict
  bool list = false;                    // --list
  int shardIndex = 1, shardCount = 1;   // --shard K/N
  std::vector<std::string> modules;     // --load MODULE; the Vantril module otherwise
  std::optional<std::string> worker;    // --worker PROGRAM; cadbatch-worker otherwise
  bool showHelp = false;
  bool showVersion = false;
};

struct ParsedBatchOptions {
  BatchOptions options;
  std::string error;  // empty on success
};

// cadbatch's option table, whose rows set `options`.
cadoptions::ProgramOptions batchOptionTable(BatchOptions& options);

// Parses argv[1..]; "--opt=value" and "--opt value" both work, "--" ends the options.
ParsedBatchOptions parseBatchOptions(const std::vector<std::string>& args);

// "4G", "512M", "300K" or bytes; false on anything else.
bool parseSize(const std::string& text, uint64_t& bytes);

// What --help and --version print.
std::string batchUsageText();
std::string batchVersionText();

}  // namespace cadbatch
