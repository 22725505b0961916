# The stand-in's demo family: every state the home screen and the dashboard
# show, devices that follow the rules saved, a simulation that never undoes a
# parent's change, one story of the day on every screen, requests kept until
# answered, scopes the app reads, and the benchmark's large families and
# status floods. It reads the members with the app's own records.
add_hvt_test(test_fakeservice_demo SOURCES test_fakeservice_demo.cpp LIBS App fakeservice_lib Qt6::WebSockets)
