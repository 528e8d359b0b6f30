#pragma once
// What main does differently in the browser build (front_end_browser.cpp).
namespace th {

class App;

// After App::run of a console script: tells the page the exit status.
void browserRunEnded(int status);

}  // namespace th
