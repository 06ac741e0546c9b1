/* SPDX-License-Identifier: GPL-3.0-or-later */
/* Each call converts the whole input at once, as the .xls reader gives it: the input is decoded
 * to UTF-16 by Windows (MultiByteToWideChar, or read as is for UTF-16LE), then encoded to UTF-8.
 * An input that does not decode, or an output buffer too small, is an error (EILSEQ, E2BIG),
 * never a partial conversion. */
#include "iconv.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#define UTF16LE_SOURCE 1200u

static iconv_t encode_page(unsigned page) {
    return (iconv_t)(uintptr_t)(page + 1u);
}

static unsigned page_of(iconv_t cd) {
    return (unsigned)((uintptr_t)cd - 1u);
}

iconv_t iconv_open(const char* tocode, const char* fromcode) {
    if (tocode == NULL || fromcode == NULL || _stricmp(tocode, "UTF-8") != 0) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    if (_stricmp(fromcode, "UTF-16LE") == 0) {
        return encode_page(UTF16LE_SOURCE);
    }
    if (_stricmp(fromcode, "ASCII") == 0) {
        return encode_page(20127u);
    }
    if (_strnicmp(fromcode, "CP", 2) == 0) {
        char* end = NULL;
        const unsigned long page = strtoul(fromcode + 2, &end, 10);
        if (end != fromcode + 2 && *end == '\0' && page > 0 && page < 65536 &&
            IsValidCodePage((UINT)page)) {
            return encode_page((unsigned)page);
        }
    }
    errno = EINVAL;
    return (iconv_t)-1;
}

size_t iconv(iconv_t cd, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft) {
    if (inbuf == NULL || *inbuf == NULL) {
        return 0; /* no shift state to reset */
    }
    const unsigned page = page_of(cd);
    const size_t in = *inbytesleft;
    if (in == 0) {
        return 0;
    }
    if (in > 0x3fffffff) {
        errno = E2BIG;
        return (size_t)-1;
    }
    WCHAR* wide = NULL;
    int units = 0;
    if (page == UTF16LE_SOURCE) {
        if (in % 2 != 0) {
            errno = EINVAL;
            return (size_t)-1;
        }
        units = (int)(in / 2);
        wide = (WCHAR*)malloc((size_t)units * sizeof(WCHAR));
        if (wide == NULL) {
            errno = ENOMEM;
            return (size_t)-1;
        }
        memcpy(wide, *inbuf, in);
    } else {
        units = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, *inbuf, (int)in, NULL, 0);
        if (units <= 0) {
            errno = EILSEQ;
            return (size_t)-1;
        }
        wide = (WCHAR*)malloc((size_t)units * sizeof(WCHAR));
        if (wide == NULL) {
            errno = ENOMEM;
            return (size_t)-1;
        }
        MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, *inbuf, (int)in, wide, units);
    }
    const int bytes =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, units, NULL, 0, NULL, NULL);
    if (bytes <= 0) {
        free(wide);
        errno = EILSEQ;
        return (size_t)-1;
    }
    if ((size_t)bytes > *outbytesleft) {
        free(wide);
        errno = E2BIG;
        return (size_t)-1;
    }
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, units, *outbuf, bytes, NULL, NULL);
    free(wide);
    *inbuf += in;
    *inbytesleft = 0;
    *outbuf += bytes;
    *outbytesleft -= (size_t)bytes;
    return 0;
}

int iconv_close(iconv_t cd) {
    (void)cd;
    return 0;
}
