// ButtonState: the look and the click rule of the program's custom buttons. A key or click
// acts only while a button is Up or Hot. The values are those the states were always counted
// in (the window's code and the layout compare them).
#pragma once

enum class ButtonState : int {
    Up = 0,         // usable
    Hot = 1,        // raised under the mouse
    Down = 2,       // held down: the mode in force (play kind, stopped look)
    Unusable = 3,   // face disabled
};

// A click or key on the button acts.
constexpr bool acts(ButtonState s) { return s == ButtonState::Up || s == ButtonState::Hot; }
// Up when `usable`, else Unusable.
constexpr ButtonState usableIf(bool usable) { return usable ? ButtonState::Up : ButtonState::Unusable; }
