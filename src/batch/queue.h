// --queue and --queues: pages sent to a CUPS print queue by running lp itself
// (no shell), with the stock's page size as the job's media and no scaling,
// so a page comes out at its true size whatever the queue's default paper.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pages/pages.h"

// The media lp is given for a page of width x height points: the PWG name of
// a common sheet (A4, Letter, Legal), else Custom.WxHmm.
std::string QueueMedia(double width, double height);
// lp's words for a job of one PDF on its standard input to queue (NAME, or
// NAME@HOST: NAME on HOST's server) on media.
std::vector<std::string> QueueCommand(const std::string& queue, const std::string& media);
// Why queue cannot be printed to (lp or lpstat missing, no such queue, the
// print server not answering), in one line; empty when it can.
std::string QueueFault(const std::string& queue);
// --queues: a line per queue lpstat knows with its default media; the exit
// code (1 with lpstat's own line when it cannot list them).
int ListQueues();

// What a queue's PPD says of a page: the name of its size of that page (for
// lp's media; empty when it has none or one lp could not take as a word)
// and the edges its printer cannot print (ImageableArea), in points.
struct QueuePage {
  std::string media;
  double left = 0, top = 0, right = 0, bottom = 0;
};
// Reads a PPD's text (outside input: only its PaperDimension, ImageableArea
// and HWMargins lines, numbers in bounds) for a page of width x height
// points: the size within 2 points of it (the nearest, the first listed on a
// tie) and its printable area; else the HWMargins of its custom sizes.
// False when it says nothing of the page.
bool PpdPage(std::string_view ppd, double width, double height, QueuePage& page);
// The media of queue's job for a page run of stock with label (the run's
// label, PageRunLabel's), with the stock's margins widened to the edges the
// queue's PPD says its printer cannot print on that media, when CUPS has a
// PPD for the queue and it leaves room for a label.
std::string QueueJobMedia(const std::string& queue, Stock& stock, const LabelDefinitionRecord& label);
