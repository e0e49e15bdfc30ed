// The nimbra program: the desktop player, or the headless runner with --headless.
#include <exception>
#include <iostream>

#include "app/app.h"

int main(int argc, char** argv) {
  try {
    return app::runApp(argc, argv, std::cin, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "nimbra: stopped by an unexpected error: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "nimbra: stopped by an unexpected error\n";
  }
  return app::EXIT_FAILED;
}
