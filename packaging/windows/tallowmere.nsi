; The Windows installer: a per-user install (no administrator needed) with a Start-menu entry,
; an optional "Open .idx files with Tallowmere", and an uninstaller that leaves nothing behind.
; Built by scripts/build-windows.sh:
;   makensis -DVERSION=x.y.z -DSTAGE=<unpacked zip folder> -DOUTFILE=<setup.exe> tallowmere.nsi

; A 64-bit installer for the 64-bit programs (it also runs where only 64-bit Wine is).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define APP "Tallowmere"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallowmere"
!define PROG_ID "Tallowmere.Database"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "Software\Kestrelmoor\${APP}" "InstallDir"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Tallowmere" SecProgram
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${APP}"
  CreateShortcut "$SMPROGRAMS\${APP}\${APP}.lnk" "$INSTDIR\tallowmere.exe"
  WriteRegStr HKCU "Software\Kestrelmoor\${APP}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Kestrelmoor"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tallowmere.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Open .idx files with Tallowmere" SecAssociate
  WriteRegStr HKCU "Software\Classes\${PROG_ID}" "" "AOL database"
  WriteRegStr HKCU "Software\Classes\${PROG_ID}\DefaultIcon" "" "$INSTDIR\tallowmere.exe,0"
  WriteRegStr HKCU "Software\Classes\${PROG_ID}\shell\open\command" "" '"$INSTDIR\tallowmere.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\.idx\OpenWithProgids" "${PROG_ID}" ""
  ReadRegStr $0 HKCU "Software\Classes\.idx" ""
  StrCmp $0 "" 0 +2
    WriteRegStr HKCU "Software\Classes\.idx" "" "${PROG_ID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${APP}\${APP}.lnk"
  RMDir "$SMPROGRAMS\${APP}"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\imageformats"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\data"
  RMDir /r "$INSTDIR\licenses"
  RMDir /r "$INSTDIR\translations"
  ; By name: a converter the user put beside the program (limnconv.exe) is theirs and stays.
  Delete "$INSTDIR\tallowmere.exe"
  Delete "$INSTDIR\tallowmere-cli.exe"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  RMDir "$INSTDIR"
  ReadRegStr $0 HKCU "Software\Classes\.idx" ""
  StrCmp $0 "${PROG_ID}" 0 +2
    DeleteRegValue HKCU "Software\Classes\.idx" ""
  DeleteRegValue HKCU "Software\Classes\.idx\OpenWithProgids" "${PROG_ID}"
  DeleteRegKey /ifempty HKCU "Software\Classes\.idx\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\.idx"
  DeleteRegKey HKCU "Software\Classes\${PROG_ID}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Kestrelmoor\${APP}"
  DeleteRegKey /ifempty HKCU "Software\Kestrelmoor"
SectionEnd
