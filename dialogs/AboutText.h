// SPDX-License-Identifier: GPL-3.0-or-later
// What the About dialog says about the program: version, credit, copyright and the contact
// address. Kept here, out of the form, so that a release changes them in one place.
#pragma once

namespace qm52::dialogs {

inline constexpr char ProductName[] = "Gradix";
inline constexpr char ShortName[] = "QM";
inline constexpr char VersionText[] = "Version 2.0F";
inline constexpr char CreditLine[] = "Reworked by QM52 team";
inline constexpr char CopyrightLine[] = "© 2024 QM52 team";
inline constexpr char ContactAddress[] = "qm52@example.org";

}  // namespace qm52::dialogs
