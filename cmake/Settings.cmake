# Values fixed at build time. Each is a cache setting so a build can point
# elsewhere without touching code; core/src/build_config.h.in turns them into constants.
set(HVT_APP_NAME "Halvren Tavilo" CACHE STRING "Product name shown to the user")
set(HVT_SERVICE_DOMAIN "halvrentavilo.app" CACHE STRING "The service's own registrable domain")
set(HVT_SERVER_BASE_URL "https://api.halvrentavilo.app" CACHE STRING "Base address of the service's REST API")
set(HVT_YOUTUBE_HOST "youtube.com" CACHE STRING "Host of the public video site whose channel links parents paste")
set(HVT_UPDATE_MANIFEST_URL "https://download.halvrentavilo.app/tai-ve/kids/latest.json" CACHE STRING
  "Address of the update manifest (https, on a download host)")
set(HVT_DOWNLOAD_HOSTS "download.halvrentavilo.app;dl.halvrentavilo.app;files.halvrentavilo.app;halvrentavilo.app"
  CACHE STRING "The service's download hosts; a manifest entry's package address must name one")
# The download hosts as a C++ initializer list for build_config.h.
list(JOIN HVT_DOWNLOAD_HOSTS "\", \"" _hvt_hosts_joined)
set(HVT_DOWNLOAD_HOSTS_CXX "\"${_hvt_hosts_joined}\"")
# The location map. After the service's own template (when the family document
# names one) come four public tile services, so a map shows out of the box; a
# build may point each elsewhere, or pass "" to leave it out. They ask every
# client to name itself (the map sends "HalvrenTaviloMap (<bundle id>)") and to
# cache tiles as their answers say (see app/net/tile_fetcher.cpp); OpenStreetMap
# allows light use only, so a release with many users needs its own tile host.
# The run command and the tests send the map to the stand-in's drawings instead
# (HVT_TILE_ORIGIN in their environment): they ask no public server. The terms
# pages and the web map are only opened in the browser when the parent asks.
set(HVT_TILE_OSM_ORIGIN "https://tile.openstreetmap.org" CACHE STRING
  "Origin of the OpenStreetMap standard tiles; empty: not used")
set(HVT_TILE_ESRI_ORIGIN "https://server.arcgisonline.com" CACHE STRING
  "Origin of the Esri World Street and Topo tiles; empty: not used")
set(HVT_TILE_OSMFR_ORIGIN "https://tile.openstreetmap.fr" CACHE STRING
  "Origin of the OpenStreetMap France humanitarian tiles; empty: not used")
set(HVT_OSM_SITE_ORIGIN "https://www.openstreetmap.org" CACHE STRING "OpenStreetMap's site (its /copyright page)")
set(HVT_ESRI_SITE_ORIGIN "https://www.esri.com" CACHE STRING "Esri's site (its terms page)")
set(HVT_OSMFR_SITE_ORIGIN "https://www.openstreetmap.fr" CACHE STRING "OpenStreetMap France's site")
set(HVT_WEB_MAP_ORIGIN "https://www.google.com" CACHE STRING
  "Public web map whose /maps/search/ and /maps/dir/ addresses show a position and directions")
# The page where parents download the child apps; the link-code texts show it
# (with and without its scheme).
set(HVT_CHILD_DOWNLOAD_URL "https://halvrentavilo.app/tai-ve" CACHE STRING
  "Address of the child apps' download page shown in the add-device texts")
# The hosted identity service's project (its cloud options), its REST hosts, and
# the desktop OAuth client of the browser-based Google sign-in. The defaults are
# placeholders of the right form: a release build passes the project's values
# with -D. A desktop client's secret is not a secret, but it stays out of the code.
set(HVT_FIREBASE_API_KEY "AIzaSyHalvrenTaviloPlaceholderApiKey001" CACHE STRING "Identity project's API key (39 characters)")
set(HVT_FIREBASE_APP_ID "1:000000000000:ios:0000000000000000000000" CACHE STRING "Identity project's application id")
set(HVT_FIREBASE_MESSAGING_SENDER_ID "000000000000" CACHE STRING "Identity project's messaging sender id")
set(HVT_FIREBASE_PROJECT_ID "halvren-tavilo" CACHE STRING "Identity project's id")
set(HVT_FIREBASE_STORAGE_BUCKET "halvren-tavilo.appspot.com" CACHE STRING "Identity project's storage bucket")
set(HVT_BUNDLE_ID "vn.orbinet.halvrentavilo.parent" CACHE STRING
  "The application's bundle identifier; also names the single-instance socket and the app lock's polkit action")
# The Apple developer team that signs a macOS bundle (10 characters; a release
# build passes its own). Only the macOS branch of shell/ uses it.
set(HVT_APPLE_TEAM_ID "0000000000" CACHE STRING "Apple developer team that signs the macOS bundle")
set(HVT_IDENTITY_TOOLKIT_URL "https://identitytoolkit.googleapis.com" CACHE STRING
  "Origin of the identity service's account REST interface (/v1/accounts:…)")
set(HVT_SECURE_TOKEN_URL "https://securetoken.googleapis.com" CACHE STRING
  "Origin of the identity service's token refresh endpoint (/v1/token)")
set(HVT_OAUTH_AUTH_URL "https://accounts.google.com/o/oauth2/v2/auth" CACHE STRING "Google's OAuth 2.0 authorization endpoint")
set(HVT_OAUTH_TOKEN_URL "https://oauth2.googleapis.com/token" CACHE STRING "Google's OAuth 2.0 token endpoint")
set(HVT_OAUTH_CLIENT_ID "000000000000-halvrentavilodesktop.apps.googleusercontent.com" CACHE STRING
  "Client id of the project's desktop OAuth client")
set(HVT_OAUTH_CLIENT_SECRET "GOCSPX-HalvrenTaviloPlaceholder0000" CACHE STRING
  "Secret of the project's desktop OAuth client (35 characters)")
# The label every client of the service puts before the salt when it hashes an
# app-lock PIN (8 ASCII characters); hashes verify only with the same label.
set(HVT_PIN_LABEL "hvt-pin:" CACHE STRING "Label of the app-lock PIN hash (8 ASCII characters)")
# The STUN server a real-time session uses when the relay names no ICE servers
# at all (an empty list from the relay means none). Sessions pinned to the
# loopback address (tests, the run command) never use it.
set(HVT_DEFAULT_STUN_URL "stun:stun.l.google.com:19302" CACHE STRING
  "STUN server for real-time sessions when the relay gives no ICE servers")
