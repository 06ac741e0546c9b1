// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Arguments.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string_view>

// The help printed for --help; its limits (four --key at most, two identifiers per table,
// --dry-run incompatibilities) are the ones parseMerge enforces below.
const char* const kUsage =
    "Utilisation :\n"
    "  jumelix-cli show FICHIER [-o SORTIE] [--tsv] [--sort CHAMP] [--add-header]\n"
    "                  [--encoding CODAGE] [--output-encoding CODAGE_SORTIE] [--sheet FEUILLE]\n"
    "                  [options ENT]\n"
    "  jumelix-cli merge TABLE1 TABLE2 --key CHAMP1=CHAMP2 [--key ...] (4 au plus)\n"
    "                  [--add1 CHAMP,...] [--add2 CHAMP,...] [--keep-spaces] [--keep-special]\n"
    "                  [--first-word] [--ambiguous skip|first] [--merged SORTIE]\n"
    "                  [--unmerged1 SORTIE] [--unmerged2 SORTIE] [--add-header1]\n"
    "                  [--add-header2] [--suggestions SORTIE] [--accept-suggestions [SCORE]]\n"
    "                  [--also-compare auto|none|CHAMP1=CHAMP2,...]\n"
    "                  [--encoding CODAGE] [--encoding1 CODAGE] [--encoding2 CODAGE]\n"
    "                  [--output-encoding CODAGE_SORTIE] [--dry-run] [--sheet FEUILLE]\n"
    "                  [--sheet1 FEUILLE] [--sheet2 FEUILLE] [options ENT]\n"
    "                  [--decisions FICHIER [--no-replay]] [--id1 CHAMP] [--id2 CHAMP]\n"
    "                  [--report SORTIE]\n"
    "  jumelix-cli --version | --help\n"
    "Un FICHIER ou une TABLE peut \u00eatre un classeur .xlsx, .ods ou .xls (reconnu \u00e0 son\n"
    "  contenu) : FEUILLE le nom ou le num\u00e9ro (1 pour la premi\u00e8re) de la feuille lue,\n"
    "  la premi\u00e8re par d\u00e9faut ; --sheet donne \u00e0 la fois --sheet1 et --sheet2. Une\n"
    "  SORTIE dont le nom finit par .xlsx est \u00e9crite en classeur, chaque cellule en texte.\n"
    "CODAGE des tables lues : auto|windows-1252|utf-8|utf-16le|utf-16be (auto : d\u00e9duit des\n"
    "  premiers octets). CODAGE_SORTIE des tables \u00e9crites : windows-1252|utf-8|utf-8-bom\n"
    "  (windows-1252). Majuscules et minuscules s'y valent.\n"
    "Un CHAMP se nomme par le texte de son en-t\u00eate ou par #N (colonne N, 1 pour le premier).\n"
    "Une paire --key se coupe au \"=\" qui laisse un champ connu de chaque c\u00f4t\u00e9 : un\n"
    "  en-t\u00eate qui contient \"=\" se nomme tel quel (A=B=C se lit A=B et C, ou A et B=C,\n"
    "  selon les en-t\u00eates des deux tables ; si les deux se lisent, la paire est "
    "ambigu\u00eb).\n"
    "Une option \u00e0 valeur se donne une fois, sauf --key (4 fois au plus) ; --encoding donne\n"
    "  \u00e0 la fois --encoding1 et --encoding2. --help (ou -h), o\u00f9 qu'il soit, affiche\n"
    "  cette aide seule. Apr\u00e8s --, tous les mots sont des noms de fichiers, m\u00eame ceux\n"
    "  qui commencent par -.\n"
    "Sans --add1 (--add2), tous les champs de la table 1 (2) vont dans la table fusionn\u00e9e ;\n"
    "  --add1 \"\" n'en porte aucun.\n"
    "Une SORTIE \"-\" est la sortie standard ; une SORTIE de merge ne peut pas \u00eatre l'une\n"
    "  des deux tables lues.\n"
    "Apr\u00e8s la fusion exacte, pour les lignes non fusionn\u00e9es :\n"
    "  --suggestions SORTIE        \u00e9crit les correspondances propos\u00e9es (score de 50 "
    "\u00e0 100,\n"
    "                              3 au plus par ligne de la table 1), au format\n"
    "                              Score;Raison;D\u00e9tail;Ligne1;Ligne2; puis les champs\n"
    "                              compar\u00e9s des\n"
    "                              deux tables, puis Accept\u00e9e (oui pour une proposition\n"
    "                              fusionn\u00e9e par --accept-suggestions, sinon non) ; Ligne1\n"
    "                              et Ligne2 sont les num\u00e9ros de ligne dans les tables non\n"
    "                              fusionn\u00e9es (1 pour la premi\u00e8re).\n"
    "  --accept-suggestions [SCORE] fusionne, comme \u00e0 la main, chaque proposition d'au\n"
    "                              moins SCORE (0 \u00e0 100 ; sans SCORE, 95 : les propositions\n"
    "                              que la fen\u00eatre coche), la meilleure d'abord, chaque ligne\n"
    "                              une fois, avant l'\u00e9criture des sorties.\n"
    "  --also-compare auto|none|CHAMP1=CHAMP2,...\n"
    "                              champs compar\u00e9s par les propositions en plus des "
    "cl\u00e9s\n"
    "                              (date de naissance, classe, identifiant) : trouv\u00e9s "
    "d'apr\u00e8s\n"
    "                              leur contenu (auto, le d\u00e9faut), aucun, ou ces paires ;\n"
    "                              rappel\u00e9s dans le r\u00e9sum\u00e9.\n"
    "  --decisions FICHIER         reprend les d\u00e9cisions m\u00e9moris\u00e9es (paires faites "
    "\u00e0 la\n"
    "                              main, r\u00e9ponses aux questions, propositions accept\u00e9es\n"
    "                              ou refus\u00e9es) apr\u00e8s la fusion exacte, y ajoute les\n"
    "                              propositions accept\u00e9es de cette fusion et "
    "r\u00e9\u00e9crit le\n"
    "                              fichier ; une d\u00e9cision ne s'applique qu'aux deux lignes\n"
    "                              retrouv\u00e9es avec les m\u00eames valeurs compar\u00e9es (ou "
    "les\n"
    "                              m\u00eames identifiants).\n"
    "  --no-replay                 avec --decisions : enregistre sans rien reprendre.\n"
    "  --id1 CHAMP, --id2 CHAMP    champ identifiant (num\u00e9ro d'\u00e9l\u00e8ve, identifiant "
    "de\n"
    "                              connexion) de la table 1, de la table 2 ; deux au plus\n"
    "                              par table. Une d\u00e9cision qui en porte r\u00e9siste \u00e0 "
    "une\n"
    "                              orthographe corrig\u00e9e ; un identifiant revenu sous un\n"
    "                              autre nom est signal\u00e9 et rien ne s'applique pour lui ;\n"
    "                              un identifiant vide ou r\u00e9p\u00e9t\u00e9 ne sert pas de "
    "cl\u00e9.\n"
    "  --report SORTIE             \u00e9crit le compte rendu de la fusion (texte UTF-8).\n"
    "Fichier de d\u00e9cisions : texte UTF-8 avec signature, champs s\u00e9par\u00e9s par \";\",\n"
    "  lignes termin\u00e9es par CR LF. Ligne 1 : D\u00e9cisions de Jumelix;version;1. Ligne 2 :\n"
    "  en-t\u00eates. Puis une d\u00e9cision par ligne : D\u00e9cision (m\u00eame personne |\n"
    "  personnes diff\u00e9rentes) ; Mani\u00e8re (\u00e0 la main | question | proposition\n"
    "  accept\u00e9e | proposition refus\u00e9e) ; Date (AAAA-MM-JJTHH:MM:SS) ; puis, pour\n"
    "  chacun des 4 champs compar\u00e9s, nom et valeur en table 1, nom et valeur en table 2 ;\n"
    "  puis, pour chacun des 2 identifiants, nom et valeur en table 1, nom et valeur en\n"
    "  table 2 (cases vides si absents). Une d\u00e9cision plus r\u00e9cente sur la m\u00eame "
    "paire\n"
    "  remplace l'ancienne. Une ligne ab\u00eem\u00e9e, d'une version plus r\u00e9cente ou pour\n"
    "  d'autres champs est ignor\u00e9e et compt\u00e9e dans un avertissement.\n"
    "Avant de lancer une fusion :\n"
    "  --dry-run                   affiche sur la sortie standard ce que donnerait la fusion\n"
    "                              exacte (fusions, questions, lignes restantes de chaque\n"
    "                              table, cl\u00e9s en double de la table 1) sans rien "
    "\u00e9crire,\n"
    "                              ni sorties ni suggestions ; ne se combine pas avec\n"
    "                              --accept-suggestions.\n"
    "Options ENT (fichiers dont le chemin contient \"ENT-Identifiants\") :\n"
    "  --ent-profile none|teachers|staff|teachers+staff|pupils|tutors   (none)\n"
    "  --ent-link-tutors yes|no (yes)   --ent-connection all|never|already (all)\n"
    "  --ent-dedup yes|no (yes)         --ent-cancel (charger sans filtrer)\n";

namespace {

/// Reads the words one at a time and remembers which settings an option has given: a setting
/// given twice would otherwise depend on the order of the words.
class Cursor {
public:
    // Only a reference to args is kept, so the vector must outlive the cursor.
    explicit Cursor(const std::vector<std::string>& args) : args_(args) {}
    [[nodiscard]] bool done() const { return index_ >= args_.size(); }
    // Not bounds-checked: callers test done() first, or go through valueOf.
    std::string next() { return args_[index_++]; }
    /// The value of an option that may come again (--key).
    std::string valueOf(const std::string& option) {
        // An option at the end of the line has no value. Any following word is taken as the value,
        // even one beginning with "-": in "--merged --tsv", "--tsv" becomes the output name.
        if (done()) {
            throw UsageError("l'option " + option + " attend une valeur");
        }
        return next();
    }
    /// The value of an option that gives each of `settings` once, whichever option gives it.
    std::string onceValueOf(const std::string& option,
                            std::initializer_list<std::string_view> settings) {
        // The value is consumed before the duplicate check, so a refused repeat does not leave its
        // value behind to be read as a file name.
        std::string value = valueOf(option);
        for (const std::string_view setting : settings) {
            // Each setting is recorded with the option that first gave it. Example: "--encoding
            // utf-8 --encoding1 auto": --encoding records both --encoding1 and --encoding2, so
            // --encoding1 then finds its setting taken and throws "options redondantes :
            // --encoding et --encoding1".
            const auto [earlier, fresh] = givenBy_.emplace(setting, option);
            if (!fresh) {
                throw UsageError(earlier->second == option
                                     ? "option donn\u00e9e deux fois : " + option
                                     : "options redondantes : " + earlier->second + " et " +
                                           option);
            }
        }
        return value;
    }
    // An option that gives a single setting is its own setting.
    std::string onceValueOf(const std::string& option) { return onceValueOf(option, {option}); }
    /// Whether the next word starts with a digit: the value of an option whose value may be left
    /// out, a file name or another option not being one.
    [[nodiscard]] bool digitNext() const {
        // Only the first character is tested: "9x" counts as a digit and is then refused by
        // scoreOf, and a file name starting with a digit that directly follows the option is read
        // as its score.
        return !done() && !args_[index_].empty() && args_[index_][0] >= '0' &&
               args_[index_][0] <= '9';
    }
    /// Marks an option given without its value, so that giving it again is still refused.
    void onceWithoutValue(const std::string& option) {
        // The option is recorded as its own setting, so a later "--accept-suggestions 90" after a
        // bare "--accept-suggestions" is refused as given twice.
        const auto [earlier, fresh] = givenBy_.emplace(option, option);
        if (!fresh) {
            throw UsageError("option donn\u00e9e deux fois : " + option);
        }
    }

private:
    const std::vector<std::string>& args_;
    size_t index_ = 0;
    // std::less<> lets the map be searched with string_view keys without building strings.
    std::map<std::string, std::string, std::less<>> givenBy_; // setting -> option that gave it
};

// The lookup is exact and case-sensitive; a value missing from the table throws, naming the option
// and the value.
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
    // At most three digits, so stoi cannot overflow: "095" gives 95, "100" is accepted, "101" is
    // refused by the range test, and "0095", "" and "-5" are refused by the shape test.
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

/// Encoding names are ASCII and read without regard to case: "UTF-8" is "utf-8".
std::string lowerCase(std::string name) {
    // Only A–Z are lowered; other bytes are left as they are.
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

TextEncoding inputEncoding(const std::string& option, const std::string& value) {
    // The lowered name is looked up, and a name the lookup rejects throws a usage error.
    if (const auto encoding = TextEncodingFromName(lowerCase(value))) {
        return *encoding;
    }
    throw UsageError("valeur inconnue pour " + option + " : " + value);
}

OutputEncoding outputEncoding(const std::string& option, const std::string& value) {
    if (const auto encoding = OutputEncodingFromName(lowerCase(value))) {
        return *encoding;
    }
    throw UsageError("valeur inconnue pour " + option + " : " + value);
}

// Only "yes" and "no", in lower case, are accepted.
bool yesNo(const std::string& option, const std::string& value) {
    return choice<bool>(option, value, {{"yes", true}, {"no", false}});
}

// An empty text gives no parts; otherwise every comma splits and empty parts are kept: "a,,b"
// gives "a", "", "b", and "a," gives "a", "".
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

// Returns false for a word that is not an ENT option, so readWords goes on to treat it as a file
// or an unknown option; each valued ENT option may be given once.
bool parseEntOption(const std::string& option, Cursor& cursor, EntChoices& ent) {
    if (option == "--ent-profile") {
        ent.settings.Profile = choice<EntProfile>(option, cursor.onceValueOf(option),
                                                  {{"none", EntProfile::None},
                                                   {"teachers", EntProfile::Teachers},
                                                   {"staff", EntProfile::NonTeachingStaff},
                                                   {"teachers+staff", EntProfile::TeachersAndStaff},
                                                   {"pupils", EntProfile::Pupils},
                                                   {"tutors", EntProfile::Tutors}});
    } else if (option == "--ent-link-tutors") {
        ent.settings.LinkTutors = yesNo(option, cursor.onceValueOf(option));
    } else if (option == "--ent-connection") {
        ent.settings.Connection =
            choice<EntConnection>(option, cursor.onceValueOf(option),
                                  {{"all", EntConnection::All},
                                   {"never", EntConnection::NeverConnected},
                                   {"already", EntConnection::AlreadyConnected}});
    } else if (option == "--ent-dedup") {
        ent.settings.RemoveDuplicateUids = yesNo(option, cursor.onceValueOf(option));
    } else if (option == "--ent-cancel") {
        // A flag with no value: repeating it is allowed.
        ent.cancel = true;
    } else {
        return false;
    }
    return true;
}

/// The words after the verb, sorted out.
struct Words {
    std::vector<std::string> files;
    bool help = false;
    // The first usage error met while reading, held until the whole line is read.
    std::optional<std::string> firstMistake;
    /// Whether the line asks for the help (then nothing else counts); else throws the first
    /// mistake, or a usage error when the command does not get `count` files.
    [[nodiscard]] bool helpAsked(size_t count, const char* wrongCount) const {
        // The order matters: help beats any mistake, and a mistake beats a wrong file count.
        if (help) {
            return true;
        }
        if (firstMistake) {
            throw UsageError(*firstMistake);
        }
        if (files.size() != count) {
            throw UsageError(wrongCount);
        }
        return false;
    }
};

/// Reads the words after the verb: an option of the command's own (`ownOption` tells whether it
/// took the word), an ENT option, else a file name; after "--", file names only. --help or -h
/// anywhere asks for the help whatever else the line holds, so a mistake is only kept until the
/// end of the line.
template <typename OwnOption>
Words readWords(Cursor& cursor, EntChoices& ent, OwnOption ownOption) {
    Words words;
    while (!cursor.done()) {
        const std::string arg = cursor.next();
        if (arg == "--") {
            // After "--", even "--help" is a file name.
            while (!cursor.done()) {
                words.files.push_back(cursor.next());
            }
            break;
        }
        if (arg == "--help" || arg == "-h") {
            // Reading continues after the help word so that the values of later options are still
            // consumed as values.
            words.help = true;
            continue;
        }
        try {
            // An own option or an ENT option that throws (for a missing, repeated or unknown
            // value) is caught below, so reading goes on.
            if (ownOption(arg) || parseEntOption(arg, cursor, ent)) {
                continue;
            }
            // A lone "-" is kept as a file name, and so is every word not starting with "-".
            if (arg.size() > 1 && arg[0] == '-') {
                throw UsageError("option inconnue : " + arg);
            }
            words.files.push_back(arg);
        } catch (const UsageError& mistake) {
            // Later mistakes are dropped, so the reported error is always the first on the line.
            if (!words.firstMistake) {
                words.firstMistake = mistake.what();
            }
        }
    }
    return words;
}

void parseShow(Cursor& cursor, Command& command) {
    ShowCommand show;
    const Words words = readWords(cursor, command.ent, [&](const std::string& arg) {
        if (arg == "-o" || arg == "--output") {
            // -o and --output share the setting "-o", so giving both is refused as redundant.
            show.output = cursor.onceValueOf(arg, {"-o"});
        } else if (arg == "--tsv") {
            // Flags without a value may be repeated.
            show.tsv = true;
        } else if (arg == "--sort") {
            show.sortField = cursor.onceValueOf(arg);
        } else if (arg == "--add-header") {
            show.addHeader = true;
        } else if (arg == "--encoding") {
            show.encoding = inputEncoding(arg, cursor.onceValueOf(arg));
        } else if (arg == "--output-encoding") {
            show.outputEncoding = outputEncoding(arg, cursor.onceValueOf(arg));
        } else if (arg == "--sheet") {
            show.sheet = cursor.onceValueOf(arg);
        } else {
            return false;
        }
        return true;
    });
    // show takes exactly one file; with help asked, the show command is left unset.
    if (words.helpAsked(1, "show attend un seul fichier")) {
        command.help = true;
        return;
    }
    show.file = words.files[0];
    command.show = std::move(show);
}

void parseMerge(Cursor& cursor, Command& command) {
    MergeCommand merge;
    const Words words = readWords(cursor, command.ent, [&](const std::string& arg) {
        if (arg == "--key") {
            // --key may be repeated; here only the presence of an "=" is checked and the pair is
            // kept whole, and the count is checked after reading.
            std::string pair = cursor.valueOf(arg);
            if (pair.find('=') == std::string::npos) {
                throw UsageError("--key attend CHAMP1=CHAMP2 : " + pair);
            }
            merge.keys.push_back(std::move(pair));
        } else if (arg == "--add1") {
            // splitList("") gives an empty list, which the help text describes as no field
            // carried, unlike leaving --add1 out.
            merge.add1 = splitList(cursor.onceValueOf(arg));
        } else if (arg == "--add2") {
            merge.add2 = splitList(cursor.onceValueOf(arg));
        } else if (arg == "--keep-spaces") {
            merge.options.SuppressSpaces = false;
        } else if (arg == "--keep-special") {
            merge.options.ReplaceSpecial = false;
        } else if (arg == "--first-word") {
            merge.options.FirstWordSlot2 = true;
        } else if (arg == "--ambiguous") {
            merge.ambiguous = choice<AmbiguityPolicy>(
                arg, cursor.onceValueOf(arg),
                {{"skip", AmbiguityPolicy::Skip}, {"first", AmbiguityPolicy::First}});
        } else if (arg == "--merged") {
            merge.merged = cursor.onceValueOf(arg);
        } else if (arg == "--unmerged1") {
            merge.unmerged1 = cursor.onceValueOf(arg);
        } else if (arg == "--unmerged2") {
            merge.unmerged2 = cursor.onceValueOf(arg);
        } else if (arg == "--suggestions") {
            merge.suggestions = cursor.onceValueOf(arg);
        } else if (arg == "--accept-suggestions") {
            // Without a score, the default one: the window ticks the same pairs.
            if (cursor.digitNext()) {
                merge.acceptSuggestions = scoreOf(arg, cursor.onceValueOf(arg));
            } else {
                cursor.onceWithoutValue(arg);
                merge.acceptSuggestions = kDefaultAcceptScore;
            }
        } else if (arg == "--also-compare") {
            const std::string value = cursor.onceValueOf(arg);
            // Only "auto" and "none" exactly are keywords; any other value is read as a list of
            // pairs.
            merge.alsoCompare = value == "auto"   ? AlsoCompare::Auto
                                : value == "none" ? AlsoCompare::None
                                                  : AlsoCompare::Given;
            if (merge.alsoCompare == AlsoCompare::Given) {
                merge.alsoPairs = splitList(value);
                if (merge.alsoPairs.empty()) {
                    // The empty value gives no pair.
                    throw UsageError("l'option " + arg + " attend une valeur");
                }
                for (const std::string& pair : merge.alsoPairs) {
                    // Each pair needs an "=": "Classe=CLASSE,Date" is refused for "Date".
                    if (pair.find('=') == std::string::npos) {
                        throw UsageError("valeur inconnue pour " + arg + " : " + value);
                    }
                }
            }
        } else if (arg == "--dry-run") {
            merge.dryRun = true;
        } else if (arg == "--decisions") {
            merge.decisions = cursor.onceValueOf(arg);
        } else if (arg == "--no-replay") {
            // Checked after reading, since --decisions may come later on the line.
            merge.replay = false;
        } else if (arg == "--id1" || arg == "--id2") {
            // Not once-only: each table takes up to two identifier fields, and a third is refused.
            auto& identifiers = arg == "--id1" ? merge.identifiers1 : merge.identifiers2;
            if (identifiers.size() == 2) {
                throw UsageError("deux champs identifiants au plus par table : " + arg);
            }
            identifiers.push_back(cursor.valueOf(arg));
        } else if (arg == "--report") {
            merge.report = cursor.onceValueOf(arg);
        } else if (arg == "--add-header1") {
            merge.addHeader1 = true;
        } else if (arg == "--add-header2") {
            merge.addHeader2 = true;
        } else if (arg == "--encoding") {
            // Both tables' encodings at once: neither may be given again by --encoding1/2.
            merge.encoding1 = merge.encoding2 =
                inputEncoding(arg, cursor.onceValueOf(arg, {"--encoding1", "--encoding2"}));
        } else if (arg == "--encoding1") {
            merge.encoding1 = inputEncoding(arg, cursor.onceValueOf(arg));
        } else if (arg == "--encoding2") {
            merge.encoding2 = inputEncoding(arg, cursor.onceValueOf(arg));
        } else if (arg == "--output-encoding") {
            merge.outputEncoding = outputEncoding(arg, cursor.onceValueOf(arg));
        } else if (arg == "--sheet") {
            // As with --encoding: --sheet claims both --sheet1 and --sheet2.
            merge.sheet1 = merge.sheet2 = cursor.onceValueOf(arg, {"--sheet1", "--sheet2"});
        } else if (arg == "--sheet1") {
            merge.sheet1 = cursor.onceValueOf(arg);
        } else if (arg == "--sheet2") {
            merge.sheet2 = cursor.onceValueOf(arg);
        } else {
            return false;
        }
        return true;
    });
    // merge takes exactly two tables; the checks below run only when help is not asked.
    if (words.helpAsked(2, "merge attend deux tables")) {
        command.help = true;
        return;
    }
    // Between one and four key pairs, as the help text states.
    if (merge.keys.empty()) {
        throw UsageError("merge attend au moins une option --key");
    }
    if (merge.keys.size() > 4) {
        throw UsageError("quatre paires de champs compar\u00e9s au plus");
    }
    // The preview counts the exact merge only: it could not tell what accepted pairs change.
    if (merge.dryRun && merge.acceptSuggestions) {
        throw UsageError("options incompatibles : --dry-run et --accept-suggestions");
    }
    // --no-replay without --decisions is refused.
    if (!merge.replay && !merge.decisions) {
        throw UsageError("--no-replay va avec --decisions");
    }
    // --dry-run writes nothing, so it cannot go with --decisions or --report.
    if (merge.dryRun && (merge.decisions || merge.report)) {
        throw UsageError("options incompatibles : --dry-run et --decisions ou --report");
    }
    merge.table1 = words.files[0];
    merge.table2 = words.files[1];
    command.merge = std::move(merge);
}

} // namespace

// The first word chooses the command; a help word as the first word asks for help without reading
// the rest of the line, so nothing after it is checked.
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
        parseShow(cursor, command);
    } else if (verb == "merge") {
        parseMerge(cursor, command);
    } else {
        // A line that asks for the help gets it, even with its command misspelt.
        EntChoices ignored;
        // An unknown verb still has its words read, to find --help or -h; ENT options are parsed
        // into a throwaway value, and any mistake among the words is ignored in favour of the
        // unknown command.
        if (!readWords(cursor, ignored, [](const std::string&) { return false; }).help) {
            throw UsageError("commande inconnue : " + verb);
        }
        command.help = true;
    }
    return command;
}
