@echo off
rem The drop target of converter for Windows. Drag one or more listings
rem (files NAME.O) onto this file: each is converted in its own folder by the
rem converter.exe beside this file, into NAME.CSV beside the listing. For each
rem listing it shows the table's full name, or why the listing was not
rem converted and what to do; then it waits for a key. Its own status is 0
rem when every listing was converted, else 1.
rem
rem The rules it works by:
rem - Delayed expansion stays off, so that a "!" in a name is an ordinary
rem   character. Names reach commands only inside quotes, or through a FOR
rem   variable, which is expanded after the line's "&", "(", ")" and "^" have
rem   been read, so that those are ordinary characters of a name too.
rem - No CALL with a name as argument: CALL would expand a "%" in it again.
rem   The listing stays %1 until the SHIFT at the end of its turn.
rem - converter takes the first word of its command line, words separated by
rem   bytes 0 to 32, with no quoting, and at most 75 bytes: a name with a
rem   blank or longer than that is reported here, not converted wrongly.

setlocal EnableExtensions DisableDelayedExpansion
rem SHIFT moves %0 too, so this file's folder is taken first.
set "tool_dir=%~dp0"
set /a converted=0, not_converted=0
rem 75 characters no file name can hold: see the length test below.
set "beyond_any_name=???????????????????????????????????????????????????????????????????????????"
if "%~1"=="" goto usage

:next_listing
if "%~1"=="" goto summary
echo.
echo "%~f1"
if not exist "%~f1" goto not_found
set "attributes=%~a1"
if "%attributes:~0,1%"=="d" goto is_folder
if "%~x1"==".o" goto small_suffix
if not "%~x1"==".O" goto other_suffix
set "base=%~n1"
if not defined base goto no_base_name
set "unblanked=%base: =%"
if not "%unblanked%"=="%base%" goto blank_in_name
rem Over 75 characters when the 76th character is one of the name's own,
rem not one of the "?" after it. (A substring that starts beyond the end of
rem a text is not empty everywhere, so the name is always padded first.)
set "padded=%base%%beyond_any_name%"
set "character_76=%padded:~75,1%"
if not "%character_76%"=="?" goto name_too_long

rem PUSHD fails with 1. "(call )" sets 0 first, whatever PUSHD leaves on
rem success, since not every cmd acts on "||" after PUSHD.
(call )
pushd "%~dp1"
if errorlevel 1 goto folder_not_entered
for %%B in ("%base%") do "%tool_dir%converter.exe" %%~B >nul
set "status=%errorlevel%"
if "%status%"=="0" goto table_written
set /a not_converted+=1
if "%status%"=="1" goto status_1
if "%status%"=="2" goto status_2
if "%status%"=="3" goto status_3
if "%status%"=="100" goto status_100
if "%status%"=="255" goto status_255
echo   Not converted: converter ended with status %status%, stopped by the system.
echo   The table "%~dpn1.CSV" is incomplete: convert the listing again.
goto ask_the_check

:table_written
set /a converted+=1
echo   Table written: "%~dpn1.CSV"
popd
goto listing_done

:status_1
echo   Not converted (status 1): the table could not be written or the listing
echo   could not be read. Nothing was changed. Check, in this order:
echo   - Is "%~n1.CSV" open in Excel or another program? Close it there, then
echo     drop the listing again.
echo   - Is the folder writable, and is "%~n1.CSV" neither read-only nor a
echo     folder, nor a link to the listing?
echo   - Is the listing readable? Open it in Notepad.
echo   - The name "%~n1" counts in bytes: a letter beyond A to Z counts 2 to 4.
echo     More than 75 bytes is too long: rename it shorter.
goto ask_the_check

:status_2
echo   Not converted (status 2): reading the listing or writing the table failed
echo   (a full disk, a drive that went away). The table "%~n1.CSV" holds only
echo   what was written before the failure: free space, then drop it again.
goto ask_the_check

:status_3
echo   Not converted (status 3): the listing has no data section. The marker
echo   lines of its header were not found: the line with "X ..." and, after the
echo   block under it, a line with a capital X. Most often its lines end with LF
echo   alone (as written on Linux or macOS), and a lone LF ends no line: have it
echo   written with CR LF line ends. The table "%~n1.CSV" is left empty.
goto ask_the_check

:status_100
echo   Not converted (status 100): converter was given no name.
goto ask_the_check

:status_255
echo   Not converted (status 255): stopped by a break (Ctrl+C). The table
echo   "%~n1.CSV" is incomplete: drop the listing again.
goto ask_the_check

:ask_the_check
rem converter-check, where it is installed, tells in words why a listing fails.
if not exist "%tool_dir%converter-check.exe" goto check_done
echo   converter-check says:
for %%B in ("%base%") do "%tool_dir%converter-check.exe" %%~B
:check_done
popd
goto listing_done

:not_found
echo   Not converted: there is no such file. If its folder or name holds "&",
echo   ",", ";" or "=" and no blank, Windows may have passed it cut in pieces:
echo   convert it from cmd instead (see README.txt).
goto refused

:is_folder
echo   Not converted: this is a folder. Drop the listings themselves.
goto refused

:small_suffix
echo   Not converted: the name ends in a small ".o". A listing's name ends in a
echo   capital ".O", the only one converter finds where capitals count (such as
echo   on Linux): rename it to "%~n1.O", then drop it again.
goto refused

:other_suffix
echo   Not converted: the name does not end in ".O". converter reads only
echo   listings named NAME.O: if this is a listing, rename it to "%~n1.O",
echo   then drop it again.
goto refused

:no_base_name
echo   Not converted: the name has nothing before ".O". Rename it, such as to
echo   "run1.O", then drop it again.
goto refused

:blank_in_name
echo   Not converted: the name "%~n1" holds a blank. converter takes a name only
echo   up to its first blank: rename it without blanks (such as with "_" in
echo   their place), then drop it again.
goto refused

:name_too_long
echo   Not converted: the name before ".O" is longer than the 75 characters
echo   that converter takes: rename it shorter, then drop it again.
goto refused

:folder_not_entered
echo   Not converted: its folder "%~dp1" cannot be entered.
goto refused

:refused
set /a not_converted+=1

:listing_done
shift
goto next_listing

:usage
echo Drag one or more listings (files whose names end in .O) onto this file,
echo "%~nx0", to convert each one into a table NAME.CSV beside it.
echo See README.txt beside this file.
pause
exit /b 1

:summary
echo.
echo %converted% converted, %not_converted% not converted.
pause
if not "%not_converted%"=="0" exit /b 1
exit /b 0
