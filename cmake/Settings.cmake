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
# The page where parents download the child apps; the link-code texts show it
# (with and without its scheme).
set(HVT_CHILD_DOWNLOAD_URL "https://halvrentavilo.app/tai-ve" CACHE STRING
  "Address of the child apps' download page shown in the add-device texts")
