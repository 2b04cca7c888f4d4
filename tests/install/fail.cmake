# A test that fails with the message it is given: what a test needs and this machine lacks.
message(FATAL_ERROR "${MESSAGE}")
