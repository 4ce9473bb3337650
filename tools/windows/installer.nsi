; SPDX-License-Identifier: GPL-3.0-or-later
; The QM52 installer: the program folder under Program Files, a Start-menu entry and an
; uninstaller. The user's QM.ini (%APPDATA%\QM52) and export files (%LOCALAPPDATA%\QM52)
; are the user's: the uninstaller leaves them.
; makensis -DVERSION=2.0 -DSOURCE=dist\QM52 -DOUTFILE=QM52-2.0-setup.exe installer.nsi
; A 64-bit installer for a 64-bit program: its registry and Program Files are the native ones.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

Name "QM52 ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\QM52"
InstallDirRegKey HKLM "Software\QM52" "InstallDir"
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QM52"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "QM52"
    SetOutPath "$INSTDIR"
    File /r "${SOURCE}\*.*"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    SetShellVarContext all
    CreateShortcut "$SMPROGRAMS\QM52.lnk" "$INSTDIR\QM52.exe"
    WriteRegStr HKLM "Software\QM52" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "QM52"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\QM52.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes; the user's settings and data are elsewhere.
Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\QM52.lnk"
    Delete "$INSTDIR\QM52.exe"
    Delete "$INSTDIR\qm52-probe.exe"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    RMDir /r "$INSTDIR\licenses"
    RMDir /r "$INSTDIR\platforms"
    RMDir /r "$INSTDIR\styles"
    RMDir /r "$INSTDIR\fonts"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\QM52"
    ; The small information record every copy, a portable one too, writes at each exit is
    ; the user's: asked, and kept by a silent uninstall.
    !define RECORD_QUESTION "Also remove the information record QM52 writes at every exit (HKEY_CURRENT_USER\Software\QM52\Information)? Portable copies of QM52 write it as well."
    MessageBox MB_YESNO|MB_ICONQUESTION "${RECORD_QUESTION}" /SD IDNO IDNO keepRecord
    DeleteRegKey HKCU "Software\QM52\Information"
    DeleteRegKey /ifempty HKCU "Software\QM52"
    keepRecord:
SectionEnd
