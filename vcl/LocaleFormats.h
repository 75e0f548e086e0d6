#pragma once

#include <QLocale>

#include "base/FormatSettings.h"

namespace vcl {

// The regional formats of a locale, as the class library reads the system's settings: Qt's
// separators, digits, AM/PM texts and patterns, the patterns cut to what a stored value holds
// (no time zone) and to numbers (the C locale's short date spells the month).
TFormatSettings FormatSettingsOf(const QLocale& locale);

// Start-up, once the toolkit has set the C library's locale from the environment: the
// session's formats from QLocale::system() (LC_ALL, LC_NUMERIC, LC_TIME, LANG) into the global
// settings, and the C library's numeric locale back to "C".
void LoadSessionFormats();

}  // namespace vcl
