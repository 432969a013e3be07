-- The catalogue's request mix for wrk, one request of each kind in turn: JSON and SOAP
-- GetCAT_MItems, GETCAT_PricingDetails for 20 items and GetItemsForSync. The bodies come from the
-- file named by the first argument (one "path<TAB>content type<TAB>body" line each); the second
-- argument stops each thread after that many replies (0: run for the duration). Replies whose
-- method result says Success 0 (or SOAP false) are counted and printed with the summary.
local requests = {}
local limit = 0
local replies = 0
failures = 0

function init(args)
  for line in io.lines(args[1]) do
    local path, type, body = line:match("^([^\t]*)\t([^\t]*)\t(.*)$")
    requests[#requests + 1] = wrk.format("POST", path, { ["Content-Type"] = type }, body)
  end
  limit = tonumber(args[2]) or 0
end

local turn = 0
function request()
  turn = turn + 1
  return requests[(turn % #requests) + 1]
end

function response(status, headers, body)
  replies = replies + 1
  if body:find('"Success":0', 1, true) or body:find('<Success>false</Success>', 1, true) then
    failures = failures + 1
  end
  if limit > 0 and replies >= limit then
    wrk.thread:stop()
  end
end

local threads = {}
function setup(thread)
  threads[#threads + 1] = thread
end

function done(summary, latency, requests)
  local failed = 0
  for _, thread in ipairs(threads) do
    failed = failed + thread:get("failures")
  end
  local e = summary.errors
  io.write(string.format("MIX requests=%d seconds=%.3f p50ms=%.3f p99ms=%.3f non2xx=%d socket=%d success0=%d" ..
    " connect=%d read=%d write=%d timeout=%d\n", summary.requests, summary.duration / 1e6,
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, e.status, e.connect + e.read + e.write + e.timeout, failed, e.connect, e.read,
    e.write, e.timeout))
end
