// Compiled once so that the tests of the application can share its precompiled header.
