// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ZipArchive.h"

#include "platform/JumelixError.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

/// What libzip asks of the byte source: an archive read at offsets, never copied whole.
struct SourceState {
    ByteSource& source;
    // Position of the next read, moved by READ and SEEK.
    unsigned long long offset = 0;
    // The last error, handed to libzip on ZIP_SOURCE_ERROR.
    zip_error_t error{};
};

// libzip's callback for a read-only, seekable source: each command is answered from the byte
// source and the offset, and a return of -1 means failure with s.error set.
zip_int64_t sourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& s = *static_cast<SourceState*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Every open starts reading from the beginning.
        s.offset = 0;
        return 0;
    case ZIP_SOURCE_READ:
        // readAt may return fewer bytes than asked. An exception must not cross libzip's C frames,
        // so it becomes ZIP_ER_READ.
        try {
            const size_t got =
                s.source.readAt(s.offset, static_cast<char*>(data), static_cast<size_t>(length));
            s.offset += got;
            return static_cast<zip_int64_t>(got);
        } catch (...) {
            zip_error_set(&s.error, ZIP_ER_READ, 0);
            return -1;
        }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        // Only the size is reported; the other stat fields stay unset.
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = s.source.size();
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s.error, data, length);
    // The state belongs to Handle, so nothing is freed here.
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SEEK: {
        // The helper reads the seek request from data and checks the target against the size,
        // setting s.error when it falls outside.
        const zip_int64_t to =
            zip_source_seek_compute_offset(s.offset, s.source.size(), data, length, &s.error);
        if (to < 0) {
            return -1;
        }
        s.offset = static_cast<unsigned long long>(to);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(s.offset);
    case ZIP_SOURCE_SUPPORTS:
        // Lists the commands handled above, ending the list with -1. Write commands are absent, so
        // libzip treats the source as read-only.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        // Any other command is refused as unsupported.
        zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

JumelixError damaged(const std::string& what) {
    return JumelixError("classeur endommag\u00e9 (" + what + ")");
}

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

JumelixError ProtectedWorkbook() {
    return JumelixError("Classeur prot\u00e9g\u00e9 par un mot de passe : enregistrez-le sans "
                        "mot de passe.");
}

// A head shorter than four bytes never matches. PK 05 06 is the end record that begins an archive
// with no entries.
bool HasZipSignature(std::string_view head) {
    return head.substr(0, 4) == std::string_view("PK\x03\x04", 4) ||
           head.substr(0, 4) == std::string_view("PK\x05\x06", 4);
}

// Keeps the callback's state beside the archive in one heap object, so the pointer libzip holds
// stays valid as long as the archive does.
struct ZipArchive::Handle {
    explicit Handle(ByteSource& source) : state{source} {}
    ~Handle() {
        if (archive != nullptr) {
            // Closes the archive without writing anything back.
            zip_discard(archive);
        }
    }
    SourceState state;
    zip_t* archive = nullptr;
};

ZipArchive::ZipArchive(ByteSource& source) : handle_(std::make_unique<Handle>(source)) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* zipSource = zip_source_function_create(sourceCallback, &handle_->state, &error);
    if (zipSource == nullptr) {
        zip_error_fini(&error);
        throw std::bad_alloc();
    }
    // ZIP_CHECKCONS adds consistency checks on the archive's directory at opening.
    handle_->archive = zip_open_from_source(zipSource, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (handle_->archive == nullptr) {
        // On failure libzip does not take the source over, so it is freed here; the reason is
        // copied before zip_error_fini releases it.
        zip_source_free(zipSource);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw damaged("archive zip illisible : " + reason);
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive() = default;

bool ZipArchive::has(const std::string& name) const {
    // Exact name match; a negative index means the entry is absent.
    return zip_name_locate(handle_->archive, name.c_str(), 0) >= 0;
}

void ZipArchive::read(const std::string& name,
                      const std::function<void(std::string_view)>& onPiece) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Stat comes first, so a missing entry is told apart from an unreadable one.
    if (zip_stat(handle_->archive, name.c_str(), 0, &stat) != 0) {
        throw damaged("partie " + name + " absente");
    }
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
        throw ProtectedWorkbook();
    }
    const std::unique_ptr<zip_file_t, FileCloser> file(
        zip_fopen(handle_->archive, name.c_str(), 0));
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(handle_->archive));
        // An encryption that stat did not show can still surface at opening, as a missing or wrong
        // password.
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD) {
            throw ProtectedWorkbook();
        }
        throw damaged("partie " + name +
                      " illisible : " + zip_error_strerror(zip_get_error(handle_->archive)));
    }
    // Bomb limit: the compressed size counts as at least 1, and the allowance is the larger of 64
    // MiB and 400 times it. A 1 MiB entry may inflate to 400 MiB; a 10 KiB entry gives 4 MB, so
    // the 64 MiB floor applies.
    const unsigned long long compressed =
        (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? std::max<zip_uint64_t>(stat.comp_size, 1) : 1;
    const unsigned long long allowed = std::max(kBombFloorBytes, compressed * kBombRatio);
    std::vector<char> buffer(size_t{256} << 10);
    unsigned long long inflated = 0;
    while (true) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            throw damaged("partie " + name +
                          " illisible : " + zip_error_strerror(zip_file_get_error(file.get())));
        }
        if (got == 0) {
            break;
        }
        inflated += static_cast<unsigned long long>(got);
        // Checked before the piece is handed on, so onPiece never sees bytes past the limit.
        if (inflated > allowed) {
            throw JumelixError("classeur refus\u00e9 : sa partie " + name +
                               " se d\u00e9compresse en plus de " + std::to_string(kBombRatio) +
                               " fois sa taille (bombe de d\u00e9compression)");
        }
        onPiece(std::string_view(buffer.data(), static_cast<size_t>(got)));
    }
}

// Takes only the missing part of each piece and stops reading with length_error once maxBytes is
// reached; other exceptions still propagate. An entry shorter than maxBytes comes back whole.
std::string ZipArchive::head(const std::string& name, size_t maxBytes) const {
    std::string text;
    try {
        read(name, [&](std::string_view piece) {
            text.append(piece.substr(0, maxBytes - text.size()));
            if (text.size() >= maxBytes) {
                throw std::length_error("assez lu");
            }
        });
    } catch (const std::length_error&) {
    }
    return text;
}
