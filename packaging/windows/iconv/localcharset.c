/* SPDX-License-Identifier: GPL-3.0-or-later */
#include "localcharset.h"

/* A fixed name; nothing here asks the system for its locale. */
const char* locale_charset(void) {
    return "UTF-8";
}
