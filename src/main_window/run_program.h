#pragma once
#include <functional>

class QMainWindow;

// The program from its command line to its end: the notebook folder chosen
// and made, the main window loaded and shown, the events run. before_show
// runs on the loaded main window just before it is shown (a tool's way to
// watch the start-up; the program itself passes none).
int run_program(int argc, char* argv[], const std::function<void(QMainWindow&)>& before_show = {});
