#include "cli/Arguments.h"

#include <map>

const char* const kUsage =
    "Utilisation :\n"
    "  jumelix-cli show FICHIER [-o SORTIE] [--tsv] [--sort CHAMP] [--add-header]\n"
    "                  [--encoding CODAGE] [--output-encoding CODAGE_SORTIE] [options ENT]\n"
    "  jumelix-cli merge TABLE1 TABLE2 --key CHAMP1=CHAMP2 [--key ...] (4 au plus)\n"
    "                  [--add1 CHAMP,...] [--add2 CHAMP,...] [--keep-spaces] [--keep-special]\n"
    "                  [--first-word] [--ambiguous skip|first] [--merged SORTIE]\n"
    "                  [--unmerged1 SORTIE] [--unmerged2 SORTIE] [--add-header1]\n"
    "                  [--add-header2] [--suggestions SORTIE] [--accept-suggestions SCORE]\n"
    "                  [--encoding CODAGE] [--encoding1 CODAGE] [--encoding2 CODAGE]\n"
    "                  [--output-encoding CODAGE_SORTIE] [options ENT]\n"
    "  jumelix-cli --version | --help\n"
    "CODAGE des tables lues : auto|windows-1252|utf-8|utf-16le|utf-16be (auto : d\u00e9duit des\n"
    "  premiers octets). CODAGE_SORTIE des tables \u00e9crites : windows-1252|utf-8|utf-8-bom\n"
    "  (windows-1252).\n"
    "Un CHAMP se nomme par le texte de son en-t\u00eate ou par #N (colonne N, 1 pour le premier).\n"
    "Sans --add1 (--add2), tous les champs de la table 1 (2) vont dans la table fusionn\u00e9e ;\n"
    "  --add1 \"\" n'en porte aucun.\n"
    "Une SORTIE \"-\" est la sortie standard.\n"
    "Apr\u00e8s la fusion exacte, pour les lignes non fusionn\u00e9es :\n"
    "  --suggestions SORTIE        \u00e9crit les correspondances propos\u00e9es (score de 50 "
    "\u00e0 100,\n"
    "                              3 au plus par ligne de la table 1), au format\n"
    "                              Score;Raison;Ligne1;Ligne2; puis les champs compar\u00e9s des\n"
    "                              deux tables ; Ligne1 et Ligne2 sont les num\u00e9ros de ligne\n"
    "                              dans les tables non fusionn\u00e9es (1 pour la premi\u00e8re).\n"
    "  --accept-suggestions SCORE  fusionne, comme \u00e0 la main, chaque proposition d'au moins\n"
    "                              SCORE (0 \u00e0 100 ; 90 conseill\u00e9), la meilleure "
    "d'abord,\n"
    "                              chaque ligne une fois, avant l'\u00e9criture des sorties.\n"
    "Options ENT (fichiers dont le chemin contient \"ENT-Identifiants\") :\n"
    "  --ent-profile none|teachers|staff|teachers+staff|pupils|tutors   (none)\n"
    "  --ent-link-tutors yes|no (yes)   --ent-connection all|never|already (all)\n"
    "  --ent-dedup yes|no (yes)         --ent-cancel (charger sans filtrer)\n";

namespace {

class Cursor {
public:
    explicit Cursor(const std::vector<std::string>& args) : args_(args) {}
    [[nodiscard]] bool done() const { return index_ >= args_.size(); }
    std::string next() { return args_[index_++]; }
    std::string valueOf(const std::string& option) {
        if (done()) {
            throw UsageError("l'option " + option + " attend une valeur");
        }
        return next();
    }

private:
    const std::vector<std::string>& args_;
    size_t index_ = 0;
};

template <typename T>
T choice(const std::string& option, const std::string& value,
         const std::map<std::string, T>& table) {
    const auto it = table.find(value);
    if (it == table.end()) {
        throw UsageError("valeur inconnue pour " + option + " : " + value);
    }
    return it->second;
}

/// A score from 0 to 100, written in decimal digits.
int scoreOf(const std::string& option, const std::string& value) {
    int score = 0;
    const bool digits = !value.empty() && value.size() <= 3 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        score = std::stoi(value);
    }
    if (!digits || score > 100) {
        throw UsageError("valeur inconnue pour " + option + " : " + value);
    }
    return score;
}

TextEncoding inputEncoding(const std::string& option, const std::string& value) {
    if (const auto encoding = TextEncodingFromName(value)) {
        return *encoding;
    }
    throw UsageError("valeur inconnue pour " + option + " : " + value);
}

OutputEncoding outputEncoding(const std::string& option, const std::string& value) {
    if (const auto encoding = OutputEncodingFromName(value)) {
        return *encoding;
    }
    throw UsageError("valeur inconnue pour " + option + " : " + value);
}

bool yesNo(const std::string& option, const std::string& value) {
    return choice<bool>(option, value, {{"yes", true}, {"no", false}});
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> parts;
    if (text.empty()) {
        return parts;
    }
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            return parts;
        }
        start = comma + 1;
    }
}

bool parseEntOption(const std::string& option, Cursor& cursor, EntChoices& ent) {
    if (option == "--ent-profile") {
        ent.settings.Profile = choice<EntProfile>(option, cursor.valueOf(option),
                                                  {{"none", EntProfile::None},
                                                   {"teachers", EntProfile::Teachers},
                                                   {"staff", EntProfile::NonTeachingStaff},
                                                   {"teachers+staff", EntProfile::TeachersAndStaff},
                                                   {"pupils", EntProfile::Pupils},
                                                   {"tutors", EntProfile::Tutors}});
    } else if (option == "--ent-link-tutors") {
        ent.settings.LinkTutors = yesNo(option, cursor.valueOf(option));
    } else if (option == "--ent-connection") {
        ent.settings.Connection =
            choice<EntConnection>(option, cursor.valueOf(option),
                                  {{"all", EntConnection::All},
                                   {"never", EntConnection::NeverConnected},
                                   {"already", EntConnection::AlreadyConnected}});
    } else if (option == "--ent-dedup") {
        ent.settings.RemoveDuplicateUids = yesNo(option, cursor.valueOf(option));
    } else if (option == "--ent-cancel") {
        ent.cancel = true;
    } else {
        return false;
    }
    return true;
}

/// What both commands take besides their own options: an ENT option, else a file name.
void parseSharedArgument(const std::string& arg, Cursor& cursor, EntChoices& ent,
                         std::vector<std::string>& files) {
    if (parseEntOption(arg, cursor, ent)) {
        return;
    }
    if (arg.size() > 1 && arg[0] == '-') {
        throw UsageError("option inconnue : " + arg);
    }
    files.push_back(arg);
}

ShowCommand parseShow(Cursor& cursor, EntChoices& ent) {
    ShowCommand show;
    std::vector<std::string> files;
    while (!cursor.done()) {
        const std::string arg = cursor.next();
        if (arg == "-o" || arg == "--output") {
            show.output = cursor.valueOf(arg);
        } else if (arg == "--tsv") {
            show.tsv = true;
        } else if (arg == "--sort") {
            show.sortField = cursor.valueOf(arg);
        } else if (arg == "--add-header") {
            show.addHeader = true;
        } else if (arg == "--encoding") {
            show.encoding = inputEncoding(arg, cursor.valueOf(arg));
        } else if (arg == "--output-encoding") {
            show.outputEncoding = outputEncoding(arg, cursor.valueOf(arg));
        } else {
            parseSharedArgument(arg, cursor, ent, files);
        }
    }
    if (files.size() != 1) {
        throw UsageError("show attend un seul fichier");
    }
    show.file = files[0];
    return show;
}

MergeCommand parseMerge(Cursor& cursor, EntChoices& ent) {
    MergeCommand merge;
    std::vector<std::string> files;
    while (!cursor.done()) {
        const std::string arg = cursor.next();
        if (arg == "--key") {
            const std::string pair = cursor.valueOf(arg);
            const size_t equals = pair.find('=');
            if (equals == std::string::npos) {
                throw UsageError("--key attend CHAMP1=CHAMP2 : " + pair);
            }
            merge.keys.push_back({pair.substr(0, equals), pair.substr(equals + 1)});
        } else if (arg == "--add1") {
            merge.add1 = splitList(cursor.valueOf(arg));
        } else if (arg == "--add2") {
            merge.add2 = splitList(cursor.valueOf(arg));
        } else if (arg == "--keep-spaces") {
            merge.options.SuppressSpaces = false;
        } else if (arg == "--keep-special") {
            merge.options.ReplaceSpecial = false;
        } else if (arg == "--first-word") {
            merge.options.FirstWordSlot2 = true;
        } else if (arg == "--ambiguous") {
            merge.ambiguous = choice<AmbiguityPolicy>(
                arg, cursor.valueOf(arg),
                {{"skip", AmbiguityPolicy::Skip}, {"first", AmbiguityPolicy::First}});
        } else if (arg == "--merged") {
            merge.merged = cursor.valueOf(arg);
        } else if (arg == "--unmerged1") {
            merge.unmerged1 = cursor.valueOf(arg);
        } else if (arg == "--unmerged2") {
            merge.unmerged2 = cursor.valueOf(arg);
        } else if (arg == "--suggestions") {
            merge.suggestions = cursor.valueOf(arg);
        } else if (arg == "--accept-suggestions") {
            merge.acceptSuggestions = scoreOf(arg, cursor.valueOf(arg));
        } else if (arg == "--add-header1") {
            merge.addHeader1 = true;
        } else if (arg == "--add-header2") {
            merge.addHeader2 = true;
        } else if (arg == "--encoding") {
            merge.encoding1 = merge.encoding2 = inputEncoding(arg, cursor.valueOf(arg));
        } else if (arg == "--encoding1") {
            merge.encoding1 = inputEncoding(arg, cursor.valueOf(arg));
        } else if (arg == "--encoding2") {
            merge.encoding2 = inputEncoding(arg, cursor.valueOf(arg));
        } else if (arg == "--output-encoding") {
            merge.outputEncoding = outputEncoding(arg, cursor.valueOf(arg));
        } else {
            parseSharedArgument(arg, cursor, ent, files);
        }
    }
    if (files.size() != 2) {
        throw UsageError("merge attend deux tables");
    }
    if (merge.keys.empty()) {
        throw UsageError("merge attend au moins une option --key");
    }
    if (merge.keys.size() > 4) {
        throw UsageError("quatre paires de champs compar\u00e9s au plus");
    }
    merge.table1 = files[0];
    merge.table2 = files[1];
    return merge;
}

} // namespace

Command ParseArguments(const std::vector<std::string>& args) {
    Command command;
    Cursor cursor(args);
    if (cursor.done()) {
        throw UsageError("aucune commande");
    }
    const std::string verb = cursor.next();
    if (verb == "-h" || verb == "--help" || verb == "help") {
        command.help = true;
    } else if (verb == "show") {
        command.show = parseShow(cursor, command.ent);
    } else if (verb == "merge") {
        command.merge = parseMerge(cursor, command.ent);
    } else {
        throw UsageError("commande inconnue : " + verb);
    }
    return command;
}
