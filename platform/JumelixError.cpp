// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/JumelixError.h"

#include "platform/OpenFile.h"
#include "platform/SystemError.h"

#include <cerrno>

// Common causes get a fixed message, with several numbers sharing one; any other number becomes
// "Erreur E/S" with the number and, when ReasonOfErrno knows it, its reason after " : ".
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
    // As a case label, kFileInUse must differ from every other label in this switch, or the code
    // does not compile.
    case kFileInUse:
        return JumelixError("Le fichier est ouvert dans un autre programme : fermez-le, puis "
                            "recommencez.");
    // Every other number falls through to the numbered message built below.
    default:
        break;
    }
    // The number alone tells the user nothing: the cause follows it in words where it is one a
    // file can meet.
    std::string message = "Erreur E/S " + std::to_string(errorNumber);
    if (const char* reason = ReasonOfErrno(errorNumber)) {
        message += std::string(" : ") + reason;
    }
    return JumelixError(message);
}

// A linear scan of a short table that returns null for a number not in it, which fromErrno checks
// before appending.
const char* ReasonOfErrno(int errorNumber) {
    struct Reason {
        int errorNumber;
        const char* text;
    };
    // Built at compile time; ESTALE and EDQUOT enter only where the platform defines them.
    static constexpr Reason kReasons[] = {
        {EINTR, "op\u00e9ration interrompue"},
        {EIO, "erreur mat\u00e9rielle de lecture ou d'\u00e9criture"},
        {ENXIO, "p\u00e9riph\u00e9rique absent ou tube sans lecteur"},
        {EBADF, "fichier ferm\u00e9 ou ouvert sans ce droit"},
        {EAGAIN, "ressource momentan\u00e9ment indisponible"},
        {ENOMEM, "m\u00e9moire insuffisante"},
        {EBUSY, "fichier ou p\u00e9riph\u00e9rique occup\u00e9"},
        {EEXIST, "le fichier existe d\u00e9j\u00e0"},
        {EXDEV, "les deux fichiers sont sur des disques diff\u00e9rents"},
        {ENODEV, "p\u00e9riph\u00e9rique inexistant"},
        {EISDIR, "c'est un dossier"},
        {EINVAL, "op\u00e9ration impossible sur ce fichier"},
        {ETXTBSY, "fichier en cours d'ex\u00e9cution"},
        {EFBIG, "fichier trop grand pour la limite du syst\u00e8me ou de la session"},
        {ENOSPC, "plus de place sur le disque"},
        {ESPIPE, "fichier sans position (tube)"},
        {EMLINK, "trop de liens"},
        {EPIPE, "le programme qui lisait s'est arr\u00eat\u00e9"},
        {ENAMETOOLONG, "nom de fichier trop long"},
        {ENOTEMPTY, "dossier non vide"},
        {ELOOP, "trop de liens symboliques"},
        {EOVERFLOW, "fichier trop grand pour ce programme"},
#ifdef ESTALE // a network file system's; Windows has no number for it
        {ESTALE, "fichier r\u00e9seau disparu"},
#endif
#ifdef EDQUOT
        {EDQUOT, "quota de disque d\u00e9pass\u00e9"},
#endif
    };
    for (const Reason& reason : kReasons) {
        if (reason.errorNumber == errorNumber) {
            return reason.text;
        }
    }
    return nullptr;
}

JumelixError JumelixError::fromOpenErrno(int errorNumber, const std::string& path) {
    // For "dir/f", when "dir" is not a folder the user reads "Nom de fichier incorrect"; when it
    // is, fromErrno gives "Fichier introuvable".
    if (errorNumber == ENOENT) {
        // The system says ENOENT both for a missing file and for a missing folder on its way;
        // the user is told which one it is.
        if (!IsFolder(FolderPartOf(path))) {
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

// The index is shown in the message: 3 gives "(3)".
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
    // A period is added only after a byte above '.'. "Fichier introuvable" gets one, and so does a
    // text ending in "é", whose last UTF-8 byte is above 0x7F once read unsigned. A text ending in
    // '.', '!', ')' or a space, or an empty one, is left as it is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + ".";
    }
    return message;
}
