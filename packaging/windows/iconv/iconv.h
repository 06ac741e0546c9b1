/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The iconv calls the .xls reader makes, for the Windows build: Windows has no iconv, and its
 * own code-page conversions do the same job. Only conversions to UTF-8 from a code page
 * ("CPnnnn", "ASCII") or from UTF-16LE are offered, which is all the reader asks for. */
#ifndef JUMELIX_ICONV_H
#define JUMELIX_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* iconv_t;

iconv_t iconv_open(const char* tocode, const char* fromcode);
size_t iconv(iconv_t cd, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
