# Checks the folder rules of app/ (run as a CTest entry: cmake -DROOT=<repo> -P check_layers.cmake).
#
#  1. Every source of app/ lives in a folder; the folder is listed below.
#  2. A file includes another folder of app/ only when its folder may include that
#     folder (the table below, which docs/ARCHITECTURE.md draws). The table has no
#     circles; the check refuses one.
#  3. Only the network layer (net/) and the few clients that speak to other
#     services themselves include the REST client or a Qt network header.
#
# A new feature folder adds one line to the table.

cmake_minimum_required(VERSION 3.25)

# "folder: the folders it may include"
set(HVT_LAYERS
  "l10n: "
  "kit: l10n"
  "net: l10n"
  "pages: net"
  "devices: l10n net"
  "language: kit l10n"
  "legal: kit l10n net"
  "auth: kit l10n language legal"
  "updates: kit l10n"
  "lock: kit l10n net language auth"
  "account: kit l10n lock auth legal"
  "members: kit l10n net pages lock devices tv"
  "dashboard: kit l10n net pages lock updates devices rules location tv reports members"
  "rules: kit l10n net pages lock devices"
  "reports: kit l10n net pages lock devices"
  "location: kit l10n net pages lock"
  "tv: kit l10n net pages lock devices rules"
  "help: kit l10n net pages"
  "media: kit l10n net"
  "rtc: kit l10n net media"
  "remote: kit l10n net pages lock media rtc files"
  "files: kit l10n net pages lock media rtc"
  "call: kit l10n net pages lock media rtc"
  "camera: kit l10n net pages lock media rtc"
  "talk: kit l10n net pages lock media rtc"
  "groups: kit l10n net pages lock media rtc"
  "home: kit l10n net pages lock updates language legal account auth dashboard reports rules members groups help call"
  "session: kit l10n net pages lock auth home"
  "window: *"
)

# Files outside net/ that may speak to a server themselves: the identity
# service's client and the update manifest's reader.
set(HVT_NETWORK_CLIENTS
  auth/identity_client.h auth/identity_client.cpp
  auth/google_sign_in.h auth/google_sign_in.cpp
  auth/email_verification.h auth/email_verification.cpp
  updates/app_updates.h updates/app_updates.cpp
)
# The REST client and the socket layer, the core's HTTP pieces, and Qt's and
# QCoro's network headers.
set(HVT_NETWORK_HEADER_RE
  "^\"(net/api\\.h|net/live_socket\\.h|pinning_io\\.h|reply_wait\\.h)\"$|^<(QNetwork|QtNetwork|QSsl|QTcp|QUdp|QHttp|QWebSocket|QtWebSockets|QCoroNetwork|QCoroWebSocket)")

if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<repository root>")
endif()

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()

# The table: allowed(<folder>) and the list of folders.
set(folders "")
foreach(row IN LISTS HVT_LAYERS)
  string(REGEX REPLACE ":.*" "" folder "${row}")
  string(REGEX REPLACE "^[^:]*:[ ]*" "" allowed "${row}")
  separate_arguments(allowed UNIX_COMMAND "${allowed}")
  set(allowed_${folder} ${allowed})
  list(APPEND folders ${folder})
endforeach()

# No circles: repeatedly remove folders whose allowed folders are all removed.
set(left ${folders})
set(progress TRUE)
while(left AND progress)
  set(progress FALSE)
  foreach(folder IN LISTS left)
    set(ready TRUE)
    foreach(dep IN LISTS allowed_${folder})
      if(NOT dep STREQUAL "*" AND dep IN_LIST left AND NOT dep STREQUAL folder)
        set(ready FALSE)
      endif()
    endforeach()
    if(ready)
      list(REMOVE_ITEM left ${folder})
      set(progress TRUE)
    endif()
  endforeach()
endwhile()
if(left)
  fail("the folder table has a circle among: ${left}")
endif()

file(GLOB_RECURSE sources RELATIVE "${ROOT}/app" "${ROOT}/app/*.h" "${ROOT}/app/*.cpp" "${ROOT}/app/*.mm")
foreach(file IN LISTS sources)
  if(NOT file MATCHES "/")
    fail("app/${file}: not in a layer or feature folder")
    continue()
  endif()
  string(REGEX REPLACE "/.*" "" folder "${file}")
  if(NOT folder IN_LIST folders)
    fail("app/${file}: folder '${folder}' is not in the table of cmake/check_layers.cmake")
    continue()
  endif()
  file(STRINGS "${ROOT}/app/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<][^\">]*[\">]).*" "\\1" target "${line}")
    if(target MATCHES "${HVT_NETWORK_HEADER_RE}" AND NOT folder STREQUAL "net"
        AND NOT file IN_LIST HVT_NETWORK_CLIENTS)
      fail("app/${file}: includes ${target}; only net/ reaches the network")
    endif()
    if(NOT target MATCHES "^\"([a-z0-9_]+)/")
      continue()
    endif()
    set(other "${CMAKE_MATCH_1}")
    if(other STREQUAL folder OR NOT other IN_LIST folders)
      continue()
    endif()
    if(NOT "*" IN_LIST allowed_${folder} AND NOT other IN_LIST allowed_${folder})
      fail("app/${file}: ${folder}/ may not include ${target}")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Folder rules broken (docs/ARCHITECTURE.md, cmake/check_layers.cmake):\n${failures}")
endif()
list(LENGTH sources count)
message(STATUS "Folder rules hold for ${count} files")
