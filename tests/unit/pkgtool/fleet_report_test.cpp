// The fleet report from a combined access log: clients counted per module by their last build, package
// files fetched whole (resumed ones too) or failed, the period, the CSV, and lines of other programs or
// of another format left out.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/pkgtool/fleet_report.h"

namespace {

std::string Line(const std::string& client, const std::string& day, const std::string& request, int status,
                 const std::string& bytes, const std::string& agent) {
  return client + " - - [" + day + "/Dec/2026:08:00:01 +0100] \"" + request + "\" " + std::to_string(status) + " " +
         bytes + " \"-\" \"" + agent + "\"\n";
}

const std::string kMzdy2401 = "ZorvoWebUpdate/1.4.0.2 (Mzdy; 2401)";
const std::string kMzdy2501 = "ZorvoWebUpdate/1.4.0.2 (Mzdy; 2501)";
const std::string kSklad = "ZorvoWebUpdate/1.4.0.2 (Sklad; 2312)";

std::string Log() {
  std::string log;
  // Client .1 updates from 2401 to 2501 during the period: it counts once, under 2501.
  log += Line("10.0.0.1", "01", "GET /ftp/upgrade/UpgKelmMzdy.ini HTTP/1.1", 200, "812", kMzdy2401);
  log += Line("10.0.0.1", "01", "GET /ftp/upgrade/UpgKelmMzdy.ini.sig HTTP/1.1", 200, "96", kMzdy2401);
  log += Line("10.0.0.1", "01", "GET /ftp/upgrade/Mzdy2501.exe HTTP/1.1", 200, "5000", kMzdy2401);
  log += Line("10.0.0.1", "02", "GET /ftp/upgrade/UpgKelmMzdy.ini HTTP/1.1", 200, "812", kMzdy2501);
  // Client .2 is cut off, then resumes the rest.
  log += Line("10.0.0.2", "02", "GET /ftp/upgrade/Mzdy2501.exe HTTP/1.1", 200, "1200", kMzdy2401);
  log += Line("10.0.0.2", "02", "GET /ftp/upgrade/Mzdy2501.exe HTTP/1.1", 206, "3800", kMzdy2401);
  // Client .3 is turned away and never gets it; .4 gets half and gives up.
  log += Line("10.0.0.3", "02", "GET /ftp/upgrade/Mzdy2501.exe HTTP/1.1", 503, "197", kMzdy2401);
  log += Line("10.0.0.4", "03", "GET /ftp/upgrade/Mzdy2501.exe HTTP/1.1", 200, "2500", kMzdy2401);
  // Through a proxy the request line carries the absolute URL.
  log += Line("10.0.0.5", "03", "GET http://update.zorvo.cz/ftp/upgrade/Sklad2312.exe HTTP/1.1", 200, "700", kSklad);
  // Not ours, or not the combined format, or outside the period.
  log += Line("10.0.0.6", "03", "GET /ftp/upgrade/Mzdy2501.exe HTTP/1.1", 200, "5000", "Mozilla/5.0");
  log += "10.0.0.7 garbage line\n";
  log += Line("10.0.0.8", "20", "GET /ftp/upgrade/Mzdy2501.exe HTTP/1.1", 200, "5000", kMzdy2401);
  return log;
}

}  // namespace

TEST(FleetReport, ClientsBuildsWholeAndFailedPerModule) {
  std::istringstream log(Log());
  const pkgtool::FleetReport report = pkgtool::ReadFleet(log, {"2026-12-01", "2026-12-10"});
  EXPECT_EQ(report.clientRequests, 9);
  EXPECT_EQ(report.unreadLines, 1);
  ASSERT_EQ(report.modules.size(), 2u);
  const pkgtool::ModuleFleet& mzdy = report.modules.at("Mzdy");
  EXPECT_EQ(mzdy.clientsByBuild.at("2501"), (std::set<std::string>{"10.0.0.1"}));
  EXPECT_EQ(mzdy.clientsByBuild.at("2401"), (std::set<std::string>{"10.0.0.2", "10.0.0.3", "10.0.0.4"}));
  const std::string exe = "/ftp/upgrade/Mzdy2501.exe";
  EXPECT_EQ(mzdy.fetchedWhole.at(exe), (std::set<std::string>{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(mzdy.failed.at(exe), (std::set<std::string>{"10.0.0.3", "10.0.0.4"}));
  EXPECT_EQ(mzdy.fetchedWhole.count("/ftp/upgrade/UpgKelmMzdy.ini"), 0u) << "indexes are no packages";
  EXPECT_EQ(report.modules.at("Sklad").fetchedWhole.at("/ftp/upgrade/Sklad2312.exe").size(), 1u);

  const std::string csv = pkgtool::FormatFleet(report, {"2026-12-01", "2026-12-10"}, true);
  EXPECT_EQ(csv,
            "module,record,name,clients\n"
            "Mzdy,build,2401,3\n"
            "Mzdy,build,2501,1\n"
            "Mzdy,whole,/ftp/upgrade/Mzdy2501.exe,2\n"
            "Mzdy,failed,/ftp/upgrade/Mzdy2501.exe,2\n"
            "Sklad,build,2312,1\n"
            "Sklad,whole,/ftp/upgrade/Sklad2312.exe,1\n");
  const std::string text = pkgtool::FormatFleet(report, {"2026-12-01", "2026-12-10"}, false);
  EXPECT_NE(text.find("Module Mzdy\n  build 2401: 3 clients\n  build 2501: 1 clients\n"
                      "  /ftp/upgrade/Mzdy2501.exe: fetched whole by 2, failed for 2\n"),
            std::string::npos)
      << text;
}

TEST(FleetReport, WholeLogWithoutAPeriodAndQuotedFields) {
  std::istringstream log(Log() + Line("10.0.0.9", "04", "GET /a\\\"b.exe HTTP/1.1", 404, "-",
                                      "ZorvoWebUpdate/1.4.0.2 (Mzdy, a.s.; 2401)"));
  const pkgtool::FleetReport report = pkgtool::ReadFleet(log, {});
  EXPECT_EQ(report.clientRequests, 11);
  EXPECT_EQ(report.modules.at("Mzdy").fetchedWhole.at("/ftp/upgrade/Mzdy2501.exe").size(), 3u);
  const pkgtool::ModuleFleet& odd = report.modules.at("Mzdy, a.s.");
  EXPECT_EQ(odd.failed.at("/a\"b.exe").size(), 1u);
  EXPECT_NE(pkgtool::FormatFleet(report, {}, true).find("\"Mzdy, a.s.\",failed,\"/a\"\"b.exe\",1\n"), std::string::npos);
}
