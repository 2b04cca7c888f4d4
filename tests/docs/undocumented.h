/// \file
/// A public header as a careless change leaves it: one call with its comment, one without.
/// The reference's check must fail on the second.
#pragma once

namespace fixture {

/// Gives `value` back.
int Documented(int value);

int Forgotten(int value);

}  // namespace fixture
