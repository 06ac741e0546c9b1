// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StagedFile.h"

#include "platform/RandomBytes.h"

#include <algorithm>
#include <cstring>

JumelixError TargetChangedMeanwhile() {
    return JumelixError("Le fichier a \u00e9t\u00e9 remplac\u00e9 par un autre programme pendant "
                        "l'enregistrement");
}

std::string NameBeside(const std::string& target, const char* suffix) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The longest name both systems take in any folder.
    constexpr size_t kLongestName = 255;
    constexpr size_t kRandomLetters = 6;
    const size_t room = kLongestName - 2 - kRandomLetters - std::strlen(suffix);
    std::string name = "." + target.substr(0, std::min(target.size(), room)) + ".";
    unsigned char random[kRandomLetters];
    if (!FillRandomBytes(random, sizeof random)) {
        // Names need only differ, not be secret: an exclusive creation refuses a taken one.
        static unsigned attempt = 0;
        ++attempt;
        for (size_t i = 0; i < sizeof random; ++i) {
            random[i] = static_cast<unsigned char>(CurrentProcessNumber() * 31 + attempt * 7 + i);
        }
    }
    for (const unsigned char byte : random) {
        name.push_back(kLetters[byte % (sizeof kLetters - 1)]);
    }
    return name + suffix;
}
