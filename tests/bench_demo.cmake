# The stand-in's demo family: every state the home screen and the dashboard
# show, devices that follow the rules saved, a simulation that never undoes a
# parent's change, and the benchmark's large families and status floods.
add_hvt_test(test_fakeservice_demo SOURCES test_fakeservice_demo.cpp LIBS fakeservice_lib Qt6::WebSockets)
