/*
 * Turns errno values and fixed failure cases into the French messages shown to the user, and adds
 * a helper that ends a message with a full stop. fromOpenErrno checks whether the path's folder
 * exists before falling back on fromErrno.
 */
#include "table/JumelixError.h"

#include <cerrno>
#include <sys/stat.h>

JumelixError JumelixError::fromErrno(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return JumelixError("Fichier introuvable");
    case ENOTDIR:
        return JumelixError("Nom de fichier incorrect");
    case EMFILE:
    case ENFILE:
        return JumelixError("Trop de fichiers ouverts");
    case EACCES:
    case EPERM:
    case EROFS:
        return JumelixError("Acc\u00e8s au fichier refus\u00e9");
    default:
        // Any code without a message of its own is shown by its number.
        return JumelixError("Erreur E/S " + std::to_string(errorNumber));
    }
}

JumelixError JumelixError::fromOpenErrno(int errorNumber, const std::string& path) {
    if (errorNumber == ENOENT) {
        // The system says ENOENT both for a missing file and for a missing folder on its way;
        // the user is told which one it is.
        const auto slash = path.find_last_of('/');
        // "data/a.txt" gives folder "data/", "/a" gives "/", and a bare "a.txt" gives the current
        // folder ".".
        const std::string folder =
            slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
        struct stat info {};
        // A folder that cannot be read or is not a directory makes the name itself wrong; when the
        // folder exists, the generic "Fichier introuvable" is given.
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return JumelixError("Nom de fichier incorrect");
        }
    }
    return fromErrno(errorNumber);
}

JumelixError JumelixError::noLine() {
    return JumelixError("Le fichier ne contient aucune ligne");
}

JumelixError JumelixError::tooLarge() {
    return JumelixError("Fichier trop volumineux pour la m\u00e9moire disponible");
}

JumelixError JumelixError::listIndexOutOfBounds(long index) {
    return JumelixError("Indice de liste hors limites (" + std::to_string(index) + ")");
}

JumelixError JumelixError::gridIndexOutOfBounds() {
    return JumelixError("Indice de grille hors limites");
}

JumelixError JumelixError::tooManyFixedRows() {
    return JumelixError(
        "Le nombre de lignes fixes doit \u00eatre inf\u00e9rieur au nombre de lignes");
}

JumelixError JumelixError::tooManyFixedCols() {
    return JumelixError(
        "Le nombre de colonnes fixes doit \u00eatre inf\u00e9rieur au nombre de colonnes");
}

std::string WithFinalFullStop(const std::string& message) {
    // The last byte is compared unsigned: "(3)" ends in ')', below '.', and gets no stop, nor do
    // "!" and "?"; a letter or the last UTF-8 byte of "é" gets one.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}
