; The Windows installer: puts the whole VST3 bundle into the standard VST3 folder
; (%CommonProgramFiles%\VST3, 64-bit view) and the CLAP plug-in into the standard CLAP folder
; (%CommonProgramFiles%\CLAP), shows the licence, writes an uninstaller and registers it under
; Add/Remove Programs. /S installs and uninstalls silently.
;
; Over an installed Sorvel it leaves exactly one complete bundle, of its own version, and one uninstall
; entry, and says what it replaces. An older version asks first; silently it refuses unless given
; /ALLOWDOWNGRADE. A bundle that a program has loaded is never touched: the installer (and the
; uninstaller) names the program, offers to retry once it is closed, and silently gives up, leaving the
; installed version as it was. The new bundle is unpacked where no host looks for plug-ins (under the
; install folder, on the same volume), the old one is moved there too, and the new one takes its place
; in one rename, so a host scanning the VST3 folder meets one whole bundle or none, never half of one.
; The CLAP file goes the same way, after the bundle; a program holding either is waited for first.
; Every rename is checked, and each message says what is on disk. The uninstaller moves the bundle
; aside (which fails while a host holds it) before it deletes it, and keeps its own entry while
; anything is left.
;
; Exit codes: 0 done, 1 cancelled, 2 aborted (the message says what is where), 3 an older version
; refused, 4 the plug-in is in use (or could not be moved aside), nothing changed.
;
; Built by packaging/windows/make-installer.sh, which defines PRODUCT, VERSION, PUBLISHER, BUNDLE_ID,
; COPYRIGHT_NOTICE, HOMEPAGE, BUNDLE (the Sorvel.vst3 folder), CLAP (the Sorvel.clap file), LICENSE,
; COPYRIGHT, MODULE_USERS (the
; program that names who has a module loaded) and OUTFILE from the project's own definitions.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

; Keyed by the bundle identifier, unique to the publisher and the product. 1.1.0 used the bare
; product name; an entry of ours under it is taken over.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${BUNDLE_ID}"
!define OLD_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define UNINSTALLER "Uninstall ${PRODUCT}.exe"
!define BUNDLE_DIR "$COMMONFILES64\VST3\${PRODUCT}.vst3"
!define MODULE "${BUNDLE_DIR}\Contents\x86_64-win\${PRODUCT}.vst3"
!define CLAP_FOLDER "$COMMONFILES64\CLAP"
!define CLAP_FILE "${CLAP_FOLDER}\${PRODUCT}.clap"
!define EXIT_ABORTED 2
!define EXIT_OLDER_REFUSED 3
!define EXIT_IN_USE 4
; Beside the uninstaller, where no host scans: the new bundle until it takes its place, the bundle it
; replaces until then, and the bundle being uninstalled.
!define STAGING "$INSTDIR\staging"
!define PREVIOUS "$INSTDIR\previous"
!define REMOVING "$INSTDIR\removing"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PUBLISHER}"
; Where the uninstaller and the licence live; the plug-in itself goes to the VST3 folder.
InstallDir "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show
; A file that cannot be written stops the install (Retry or Abort), never leaves a bundle short of it.
AllowSkipFiles off

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT_NOTICE}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var installed ; the version already installed, if any

; Waits until no program has the installed module (the VST3's or the CLAP) loaded: names the programs
; that have, and offers to retry; silently, or when refused, quits with EXIT_IN_USE, having changed
; nothing.
!macro WAIT_UNTIL_NOT_IN_USE prefix name module
Function ${prefix}WaitUntil${name}NotInUse
  retry:
    IfFileExists "${module}" 0 free
    ClearErrors
    FileOpen $0 "${module}" a ; writing to a loaded module is refused
    IfErrors inUse
    FileClose $0
    Goto free
  inUse:
    InitPluginsDir
    File "/oname=$PLUGINSDIR\module-users.exe" "${MODULE_USERS}"
    nsExec::ExecToStack '"$PLUGINSDIR\module-users.exe" "${module}"'
    Pop $1
    Pop $2
    StrCmp $2 "" 0 +2
    StrCpy $2 "an audio application$\r$\n"
    DetailPrint "${PRODUCT} is in use by: $2"
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PRODUCT} is in use by:$\r$\n$\r$\n$2$\r$\nClose it, then choose Retry." /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${EXIT_IN_USE}
    Quit
  free:
FunctionEnd
!macroend
!insertmacro WAIT_UNTIL_NOT_IN_USE "" Vst3 "${MODULE}"
!insertmacro WAIT_UNTIL_NOT_IN_USE "" Clap "${CLAP_FILE}"
!insertmacro WAIT_UNTIL_NOT_IN_USE "un." Vst3 "${MODULE}"
!insertmacro WAIT_UNTIL_NOT_IN_USE "un." Clap "${CLAP_FILE}"

Function .onInit
    SetRegView 64
    StrCpy $INSTDIR "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"

    ReadRegStr $installed HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $installed == ""
        ReadRegStr $0 HKLM "${OLD_UNINSTALL_KEY}" "Publisher"
        ${If} $0 == "${PUBLISHER}"
            ReadRegStr $installed HKLM "${OLD_UNINSTALL_KEY}" "DisplayVersion"
        ${EndIf}
    ${EndIf}
    ${If} $installed == ""
        Return
    ${EndIf}

    ${VersionCompare} "$installed" "${VERSION}" $0 ; 0 the same, 1 installed is newer, 2 installed is older
    ${If} $0 == 1
        ${GetParameters} $1
        ClearErrors
        ${GetOptions} $1 "/ALLOWDOWNGRADE" $2
        ${If} ${Errors}
            MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 \
                "${PRODUCT} $installed is installed, which is newer than this installer's ${VERSION}.$\r$\n$\r$\nReplace it with the older version?" \
                /SD IDNO IDYES older
            SetErrorLevel ${EXIT_OLDER_REFUSED}
            Quit
          older:
        ${EndIf}
    ${ElseIf} $0 == 0
        MessageBox MB_OK|MB_ICONINFORMATION "${PRODUCT} ${VERSION} is installed already; it will be installed again." /SD IDOK
    ${Else}
        MessageBox MB_OK|MB_ICONINFORMATION "${PRODUCT} $installed is installed; it will be replaced by ${VERSION}." /SD IDOK
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "${PRODUCT}"
    ${If} $installed != ""
        DetailPrint "Replacing ${PRODUCT} $installed with ${VERSION}"
    ${EndIf}
    Call WaitUntilVst3NotInUse
    Call WaitUntilClapNotInUse

    ; The new bundle and CLAP file, whole, where no host scans.
    RMDir /r "${STAGING}"
    RMDir /r "${PREVIOUS}"
    SetOutPath "${STAGING}\${PRODUCT}.vst3"
    File /r "${BUNDLE}\*"
    SetOutPath "${STAGING}"
    File "/oname=${PRODUCT}.clap" "${CLAP}"
    SetOutPath "$INSTDIR" ; out of the bundle folders, so they can be renamed

    ; The installed bundle aside; a program may hold it, and then nothing has changed.
    ${If} ${FileExists} "${BUNDLE_DIR}\*.*"
        CreateDirectory "${PREVIOUS}"
        ClearErrors
        Rename "${BUNDLE_DIR}" "${PREVIOUS}\${PRODUCT}.vst3"
        ${If} ${Errors}
            RMDir /r "${STAGING}"
            DetailPrint "${PRODUCT} could not be moved aside: a program may hold it"
            MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} could not be replaced (a program may be using it) and was left as it was. Close the programs using it and run the installer again." /SD IDOK
            SetErrorLevel ${EXIT_IN_USE}
            Quit
        ${EndIf}
    ${EndIf}
    ; The installed CLAP aside too; if it is held, the bundle goes back and nothing has changed.
    ${If} ${FileExists} "${CLAP_FILE}"
        CreateDirectory "${PREVIOUS}"
        ClearErrors
        Rename "${CLAP_FILE}" "${PREVIOUS}\${PRODUCT}.clap"
        ${If} ${Errors}
            ${If} ${FileExists} "${PREVIOUS}\${PRODUCT}.vst3\*.*"
                Rename "${PREVIOUS}\${PRODUCT}.vst3" "${BUNDLE_DIR}"
            ${EndIf}
            RMDir /r "${STAGING}"
            RMDir "${PREVIOUS}"
            DetailPrint "${PRODUCT}'s CLAP plug-in could not be moved aside: a program may hold it"
            MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} could not be replaced (a program may be using its CLAP plug-in) and was left as it was. Close the programs using it and run the installer again." /SD IDOK
            SetErrorLevel ${EXIT_IN_USE}
            Quit
        ${EndIf}
    ${EndIf}

    ; The new bundle into the VST3 folder (made if this is the first plug-in) in one rename.
    CreateDirectory "$COMMONFILES64\VST3"
    ClearErrors
    Rename "${STAGING}\${PRODUCT}.vst3" "${BUNDLE_DIR}"
    ${If} ${Errors}
        ${If} ${FileExists} "${PREVIOUS}\${PRODUCT}.vst3\*.*"
            ClearErrors
            Rename "${PREVIOUS}\${PRODUCT}.vst3" "${BUNDLE_DIR}"
            ${If} ${Errors}
                DetailPrint "Neither the new nor the previous ${PRODUCT} could be put into ${BUNDLE_DIR}"
                MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} ${VERSION} could not be put into the VST3 folder, nor the previous version back: the VST3 folder has no ${PRODUCT} now. The previous version is in ${PREVIOUS}, the new one in ${STAGING}; run the installer again, or move one of them into $COMMONFILES64\VST3." /SD IDOK
                SetErrorLevel ${EXIT_ABORTED}
                Quit
            ${EndIf}
            RMDir /r "${STAGING}"
            RMDir "${PREVIOUS}"
            MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} ${VERSION} could not be put into the VST3 folder; the installed version is back as it was." /SD IDOK
        ${Else}
            RMDir /r "${STAGING}"
            MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} ${VERSION} could not be put into the VST3 folder; nothing was installed." /SD IDOK
        ${EndIf}
        SetErrorLevel ${EXIT_ABORTED}
        Quit
    ${EndIf}
    ; The new CLAP file into the CLAP folder (made if this is the first plug-in) in one rename.
    CreateDirectory "${CLAP_FOLDER}"
    ClearErrors
    Rename "${STAGING}\${PRODUCT}.clap" "${CLAP_FILE}"
    ${If} ${Errors}
        ${If} ${FileExists} "${PREVIOUS}\${PRODUCT}.clap"
            Rename "${PREVIOUS}\${PRODUCT}.clap" "${CLAP_FILE}"
        ${EndIf}
        DetailPrint "${PRODUCT}'s CLAP plug-in could not be put into ${CLAP_FOLDER}"
        MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} ${VERSION} is in the VST3 folder, but its CLAP plug-in could not be put into the CLAP folder; the one there (if any) is as it was, the new one is in ${STAGING}. Run the installer again." /SD IDOK
        SetErrorLevel ${EXIT_ABORTED}
        Quit
    ${EndIf}
    RMDir /r "${PREVIOUS}"
    RMDir "${STAGING}"

    File "/oname=LICENSE.txt" "${LICENSE}"
    File "/oname=COPYRIGHT.txt" "${COPYRIGHT}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    ReadRegStr $0 HKLM "${OLD_UNINSTALL_KEY}" "Publisher"
    ${If} $0 == "${PUBLISHER}"
        DeleteRegKey HKLM "${OLD_UNINSTALL_KEY}"
    ${EndIf}
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${BUNDLE_DIR}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "${BUNDLE_DIR}" "/S=0K" $0 $1 $2
    ${GetSize} "$INSTDIR" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    ${GetSize} "${CLAP_FOLDER}" "/M=${PRODUCT}.clap /S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    Call un.WaitUntilVst3NotInUse
    Call un.WaitUntilClapNotInUse

    ; The bundle aside first: the move fails while a program holds it, and then nothing has changed.
    RMDir /r "${REMOVING}"
    ${If} ${FileExists} "${BUNDLE_DIR}\*.*"
        CreateDirectory "${REMOVING}"
        ClearErrors
        Rename "${BUNDLE_DIR}" "${REMOVING}\${PRODUCT}.vst3"
        ${If} ${Errors}
            DetailPrint "${PRODUCT} could not be moved aside: a program may hold it"
            MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} could not be removed (a program may be using it) and was left as it was. Close the programs using it and uninstall again." /SD IDOK
            SetErrorLevel ${EXIT_IN_USE}
            Quit
        ${EndIf}
    ${EndIf}
    ${If} ${FileExists} "${CLAP_FILE}"
        CreateDirectory "${REMOVING}"
        ClearErrors
        Rename "${CLAP_FILE}" "${REMOVING}\${PRODUCT}.clap"
        ${If} ${Errors}
            ${If} ${FileExists} "${REMOVING}\${PRODUCT}.vst3\*.*"
                Rename "${REMOVING}\${PRODUCT}.vst3" "${BUNDLE_DIR}"
            ${EndIf}
            DetailPrint "${PRODUCT}'s CLAP plug-in could not be moved aside: a program may hold it"
            MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} could not be removed (a program may be using its CLAP plug-in) and was left as it was. Close the programs using it and uninstall again." /SD IDOK
            SetErrorLevel ${EXIT_IN_USE}
            Quit
        ${EndIf}
    ${EndIf}
    RMDir /r "${REMOVING}"
    ; Anything that could not be deleted keeps the uninstaller and its entry, to be removed later.
    ${If} ${FileExists} "${REMOVING}\*.*"
        DetailPrint "Left in ${REMOVING}: files that could not be deleted"
        MessageBox MB_OK|MB_ICONSTOP "Some files of ${PRODUCT} could not be deleted; they are in ${REMOVING}. ${PRODUCT} is no longer in the VST3 folder; uninstall again to remove the rest." /SD IDOK
        SetErrorLevel ${EXIT_ABORTED}
        Quit
    ${EndIf}

    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\COPYRIGHT.txt"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    RMDir "$INSTDIR\.."
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
