// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps its files: beside itself as a portable copy, or, installed in a
// folder it cannot write, in the user's XDG configuration and data folders (on Windows
// %APPDATA% and %LOCALAPPDATA%, ProgramFoldersWin.cpp). No Qt: the serial port library finds
// ports/ by the same rule.
#pragma once

#include <string>

namespace qm52::platform {

// What the choice depends on; tests pass their own.
struct FolderEnvironment {
    std::string programFolder;  // folder of the program file
    std::string configHome;     // $XDG_CONFIG_HOME (%APPDATA%), empty when unset
    std::string dataHome;       // $XDG_DATA_HOME (%LOCALAPPDATA%), empty when unset
    std::string home;           // the user's home folder
};

// The folders in use, each with a trailing separator.
struct ProgramFolders {
    bool portable = true;
    std::string settings;  // holds QM.ini and ports/
    std::string data;      // holds DATA/
    // Why the program's folder, which would have been a portable copy's, was not trusted
    // with the files (another user may write there); empty otherwise. For the user, once.
    std::string refusal;
};

// The running program's folder and the user's variables (the home folder from the password
// database when $HOME is unset).
FolderEnvironment SystemFolderEnvironment();

// A program folder that already holds QM.ini, or that is writable and not a system location
// (under /usr, /opt or /bin, where root may write too), keeps everything beside the
// program, unless a user other than the one running (or root) could have planted what is
// there: a folder of another user's or writable by group or others (sticky or not), or a
// QM.ini or DATA of another user's (refusal says which); otherwise settings go to
// <config home>/QM52/ and export files to <data home>/QM52/. A variable that is unset or
// not an absolute path counts as unset, as the XDG rules say; then ~/.config and
// ~/.local/share are used.
ProgramFolders ChooseFolders(const FolderEnvironment& environment);

// Makes the user's QM52 folders for an installed program, each missing level for the user
// alone; a portable copy needs nothing. False when a folder could not be made.
bool MakeUserFolders(const ProgramFolders& folders);

// Makes ports/ in the settings folder with a README.txt that says what a comN link does,
// where either is missing. False when it could not. Nothing on Windows, whose COMn are the
// system's ports.
bool MakePortsFolder(const ProgramFolders& folders);

}  // namespace qm52::platform
