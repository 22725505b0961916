# The session's network stack: awaited REST calls and the live channel run as
# QCoro coroutines on the UI loop.
find_package(QCoro6 REQUIRED COMPONENTS Core Network WebSockets)
target_link_libraries(App PUBLIC QCoro6::Core QCoro6::Network QCoro6::WebSockets)
