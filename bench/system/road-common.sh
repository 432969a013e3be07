# Shared set-up of the benchmarks that serve catalogue roads, sourced after
# ../server/wrk-common.sh: $road_script (catalogue-road.sh), $states (the road state folders,
# stopped on exit before wrk-common's clean-up) and json_call.
road_script="$top/catalogue/service/tests/system/catalogue-road.sh"
states=()
stop_roads() {
  for state in "${states[@]}"; do "$road_script" stop "$state" >/dev/null 2>&1 || true; done
  cleanup
}
trap stop_roads EXIT

# Posts the JSON body on stdin to web method $2 at URL $1.
json_call() { curl -s --max-time 60 -H 'Content-Type: application/json' --data-binary @- "$1/?cls=json&jsonmethod=$2"; }
