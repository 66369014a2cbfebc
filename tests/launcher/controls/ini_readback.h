// Reading an INI file back the way other programs do: python3's
// configparser (strict, no interpolation), run as an argument vector, gives
// "section|key|value" lines.
#pragma once

#include "support/temp_dir.h"
#include "support/tools.h"

#include <filesystem>
#include <string>

namespace Tamarind::test {

// Empty when python3 is missing or the parser refused the file.
inline std::string configparser_dump(const TempDir& dir, const std::filesystem::path& ini) {
    if (!have_tool("python3")) return {};
    const std::filesystem::path script = dir / "dump_ini.py";
    const std::filesystem::path out = dir / "dump.txt";
    write_file(script,
               "import configparser, sys\n"
               "c = configparser.RawConfigParser(strict=True)\n"
               "with open(sys.argv[1], encoding='utf-8') as f:\n"
               "    c.read_file(f)\n"
               "with open(sys.argv[2], 'w', encoding='utf-8') as f:\n"
               "    for s in c.sections():\n"
               "        for k, v in c.items(s):\n"
               "            f.write(s + '|' + k + '|' + v + '\\n')\n");
    std::filesystem::remove(out);
    if (!run_tool({"python3", script.string(), ini.string(), out.string()})) return {};
    return read_file(out);
}

}  // namespace Tamarind::test
