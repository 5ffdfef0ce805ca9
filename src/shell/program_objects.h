#pragma once
// The program-wide objects that exist before the entry function: the free pools
// and lists of the game and the effects, and the seeding of the random
// generator. C++ leaves the order of initialisers in different files open, so
// they are all built here, in one fixed order, by one initialiser in the
// program's main file. Each is a function-local static or owned by one, so it
// is destroyed at exit after every singleton the run built (those go in the
// reverse order of their first use), and the objects of this table go last, in
// reverse. A fatal error ends the process without any of this.
//
// Main thread, before main.
void build_program_objects();
