# The layers from the bottom up and what each may include. CMakeLists.txt links the same way,
# and CheckLayers.cmake fails the build on an include that points up.
set(VELTURNA_LAYERS platform device scene audio text script pipeline effects player host tools bench shell)
set(VELTURNA_USES_platform "")
set(VELTURNA_USES_device platform)
set(VELTURNA_USES_scene device platform)
set(VELTURNA_USES_audio platform)
set(VELTURNA_USES_text scene device platform)
set(VELTURNA_USES_script scene platform)
set(VELTURNA_USES_pipeline scene device platform)
set(VELTURNA_USES_effects pipeline text scene device platform)
set(VELTURNA_USES_player effects pipeline script text audio scene device platform)
# host/ holds the seams a platform fills; each implementation (host/sdl/) is a target of its own.
set(VELTURNA_USES_host player effects pipeline script text audio scene device platform)
# tools/ is velturna-tool, a library per tool (tools/<tool>/); bench/ the benchmarks. Neither
# uses shell/, which is the velturna program only.
set(VELTURNA_USES_tools host player effects pipeline script text audio scene device platform)
set(VELTURNA_USES_bench tools host player effects pipeline script text audio scene device platform)
set(VELTURNA_USES_shell host player effects pipeline script text audio scene device platform)
