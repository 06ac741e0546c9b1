// SPDX-License-Identifier: GPL-3.0-or-later
// jumelix-bench-gen: writes the generated tables the command-line benchmarks read.
//   jumelix-bench-gen people ROWS TABLE1 [TABLE2]   the two tables to merge (table 1 alone is
//                                                   the big table of the read-and-save run)
//   jumelix-bench-gen ent ROWS EXPORT               an ENT account export
//   jumelix-bench-gen crafted|ordinary ROWS TABLE1 TABLE2
//                                                   one-key tables whose keys pile up under the
//                                                   former unseeded hash, or random keys alike
#include "bench/BenchData.h"
#include "bench/CraftedKeys.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool writeFile(const char* path, const std::string& bytes) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(path);
        return false;
    }
    return true;
}

int usage() {
    std::fputs("usage: jumelix-bench-gen people ROWS TABLE1 [TABLE2]\n"
               "       jumelix-bench-gen ent ROWS EXPORT\n"
               "       jumelix-bench-gen crafted|ordinary ROWS TABLE1 TABLE2\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return usage();
    }
    const std::string_view kind = argv[1];
    char* end = nullptr;
    const unsigned long long rows = std::strtoull(argv[2], &end, 10);
    if (*end != '\0' || rows == 0) {
        return usage();
    }
    if (kind == "people" && argc <= 5) {
        const MergeTablesText tables = GenerateMergeTables(rows, kBenchSeed);
        const bool ok =
            writeFile(argv[3], tables.table1) && (argc < 5 || writeFile(argv[4], tables.table2));
        return ok ? 0 : 1;
    }
    if (kind == "ent" && argc == 4) {
        return writeFile(argv[3], GenerateEntExport(rows, kBenchSeed)) ? 0 : 1;
    }
    if ((kind == "crafted" || kind == "ordinary") && argc == 5) {
        const KeyTablesText tables = GenerateKeyTables(rows, kind == "crafted", kBenchSeed);
        return writeFile(argv[3], tables.table1) && writeFile(argv[4], tables.table2) ? 0 : 1;
    }
    return usage();
}
