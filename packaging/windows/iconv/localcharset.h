/* SPDX-License-Identifier: GPL-3.0-or-later */
/* The locale's character set, which the .xls reader's build asks for but never uses: its text
 * always goes to UTF-8 through iconv. */
#ifndef JUMELIX_LOCALCHARSET_H
#define JUMELIX_LOCALCHARSET_H

#ifdef __cplusplus
extern "C" {
#endif

const char* locale_charset(void);

#ifdef __cplusplus
}
#endif

#endif
