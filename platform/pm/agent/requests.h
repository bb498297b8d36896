// The agent's work. Each function tells whether it was done.
#pragma once

#include <string_view>

namespace pm::agent {

bool render();
bool list_formats();
bool empty();
bool offer_text();
bool offer_bitmap();

// Makes the process's Qt application on the named platform; the process ends when it cannot.
void start_qt(const char* platform);

bool answer(std::string_view bytes);

}  // namespace pm::agent
