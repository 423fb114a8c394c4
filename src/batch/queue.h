// --queue and --queues: pages sent to a CUPS print queue by running lp itself
// (no shell), with the stock's page size as the job's media and no scaling,
// so a page comes out at its true size whatever the queue's default paper.
#pragma once

#include <string>
#include <vector>

// The media lp is given for a page of width x height points: the PWG name of
// a common sheet (A4, Letter, Legal), else Custom.WxHmm.
std::string QueueMedia(double width, double height);
// lp's words for a job of one PDF on its standard input to queue (NAME or
// NAME@HOST, passed as it is) on media.
std::vector<std::string> QueueCommand(const std::string& queue, const std::string& media);
// Why queue cannot be printed to (lp or lpstat missing, no such queue, the
// print server not answering), in one line; empty when it can.
std::string QueueFault(const std::string& queue);
// --queues: a line per queue lpstat knows with its default media; the exit
// code (1 with lpstat's own line when it cannot list them).
int ListQueues();
