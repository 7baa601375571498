// The one way this program includes ncurses and terminfo: with NCURSES_NOMACROS, so curses' many
// function-like macros (move, clear, erase, timeout, refresh ...) cannot take over C++ names;
// their functions stay. Include nothing of curses directly, only this header.
//
// <term.h> names every terminfo capability as a macro (columns, lines, bell, tab, newline ...):
// a file that includes this header cannot use those words as names of its own.
#pragma once

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
