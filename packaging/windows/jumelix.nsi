; SPDX-License-Identifier: GPL-3.0-or-later
; Jumelix's installer: for the current user, without administrator rights, in French.
; makensis -DVERSION=1.0 -DSTAGE=<folder of the files> -DOUTFILE=<setup.exe> jumelix.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"

Name "Jumelix ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Jumelix"
InstallDirRegKey HKCU "Software\Jumelix" "InstallDir"
BrandingText "Jumelix ${VERSION}"

!define MUI_ICON "${STAGE}\jumelix.ico"
!define MUI_UNICON "${STAGE}\jumelix.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\jumelix.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Jumelix"
!define CSV_VERB "Software\Classes\SystemFileAssociations\.csv\shell\Jumelix"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\licences\Jumelix-GPL-3.0.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

Section "Jumelix"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\desinstaller.exe"
  WriteRegStr HKCU "Software\Jumelix" "InstallDir" "$INSTDIR"

  CreateShortcut "$SMPROGRAMS\Jumelix.lnk" "$INSTDIR\jumelix.exe" "" "$INSTDIR\jumelix.exe" 0
  ; "Ouvrir avec Jumelix" on every .csv file, for this user only.
  WriteRegStr HKCU "${CSV_VERB}" "" "Ouvrir avec Jumelix"
  WriteRegStr HKCU "${CSV_VERB}" "Icon" "$INSTDIR\jumelix.exe,0"
  WriteRegStr HKCU "${CSV_VERB}\command" "" '"$INSTDIR\jumelix.exe" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Jumelix"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Jumelix"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\jumelix.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\desinstaller.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Jumelix.lnk"
  DeleteRegKey HKCU "${CSV_VERB}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Jumelix"
  ; Only what the installer put there goes: a table the user saved in the folder stays, and so
  ; does the folder then.
  !include "${STAGE}\..\installed-files.nsh"
  Delete "$INSTDIR\desinstaller.exe"
  RMDir "$INSTDIR"
SectionEnd
