#pragma once

#include "gui/dialog/connection_callbacks.h"

class HistoryStore;
class QWidget;
class RoundedDialog;

// The connection history: "Connection History" over an area 400 pixels wide
// and half as high as the window. With entries, one dense row each, in list
// order (a 24-pixel industrial-robot icon, the name, the address below); a
// click on a row closes the dialog and calls onConnect(ip),
// leaving the history as it is. Without entries, "No connection records
// available". Actions: Clear History (empties the history and its stored
// form, and once that is stored closes the dialog and opens it again) and
// Close. Enter presses Close, Escape closes.
//
// `history` must outlive `context`, which owns the dialog and the reopening.
RoundedDialog *showHistoryDialog(QWidget *context, HistoryStore *history, AddressCallback onConnect);
