# The program's layers: which files form each one and which layers each may
# use. It is read by the build (cmake/CorvaleLayers.cmake: one static library
# per layer, linked only to the layers it may use) and by the include check
# (cmake/CheckLayers.cmake), which fails the build when a file includes a
# header of a layer that its own layer may not use. The README's folder table
# says the same in words.
#
# A file's layer is that of the first pattern below that matches its path
# (relative to the source tree, a regular expression anchored at the start).

set(CORVALE_LAYER_PATTERNS
  # Windows' own toolkit: window classes, controls, dialog bases, file dialogs.
  "foundation/window/"      window
  # Plain building blocks: strings, threads, workers, traces, SQLite, system
  # queries, the service slot.
  "foundation/"             foundation
  # Addresses, ranges, name resolution, echo, NetBIOS and NetAPI queries, the
  # input checks.
  "net/"                    net
  # The application shell: start, main window, commands.
  "app/"                    app
  # Dialogs and tool windows of every folder.
  "settings/pages/"         ui
  "[a-z]+/.*(Dlg|Dialog)\\.(h|cpp)$" ui
  "capture/(FilterPart|PacketFilterList|PacketProtocolList)\\.(h|cpp)$" ui
  # The grammars of the lists the settings file holds and the tools read:
  # port and service lists, host list files, capture filters.
  "tools/portscan/(PortList|ServicesList|HostListFile)\\.(h|cpp)$" formats
  "capture/(PacketFilter|FilterTables|ScopeEntry|ScopeListPair)\\.(h|cpp)$" formats
  # The capture window's own controls: its toolbar, packet list, data view
  # and list file dialogs.
  "capture/Packet(Toolbar|ListView|DataView|ListFile)\\.(h|cpp)$" ui
  # The engines of the tools and of the packet capture.
  "tools/"                  tools
  "capture/"                tools
  # The settings file, its sections and the search configuration.
  "settings/"               settings
  # Result lists, their database, files and logs (no window).
  "results/"                store
  # The search engine: searchers and workers.
  "search/"                 search
  # Resource scripts and their identifiers.
  "resources/"              resources
)

# What each layer may use besides itself.
set(CORVALE_LAYER_USES_foundation)
set(CORVALE_LAYER_USES_window    foundation)
set(CORVALE_LAYER_USES_net       foundation)
set(CORVALE_LAYER_USES_formats   foundation net)
set(CORVALE_LAYER_USES_settings  foundation net formats)
set(CORVALE_LAYER_USES_store     foundation net settings)
set(CORVALE_LAYER_USES_search    foundation net settings store)
set(CORVALE_LAYER_USES_tools     foundation net formats settings store search)
set(CORVALE_LAYER_USES_ui        foundation window net formats settings store search tools resources)
set(CORVALE_LAYER_USES_resources)
set(CORVALE_LAYER_USES_app       foundation window net formats settings store search tools ui resources)

# The system headers of windows' controls and common dialogs (list views,
# headers, toolbars, file dialogs, message crackers): only the layers that
# make windows include them. The engines below reach windows through their
# own small interfaces.
set(CORVALE_WINDOW_SYSTEM_HEADERS commctrl.h commdlg.h windowsx.h)
set(CORVALE_WINDOW_LAYERS window ui app)

# The layers that are built into libraries, lowest first; the folders whose
# files belong to them.
set(CORVALE_LIBRARY_LAYERS foundation window net formats settings store search tools ui)
set(CORVALE_LAYER_FOLDERS foundation net tools capture settings results search)

# corvale_layer_of(<path relative to the source tree> <variable>): the file's
# layer, or "" for a file outside the layers.
function(corvale_layer_of path out)
  set(patterns ${CORVALE_LAYER_PATTERNS})
  set(${out} "" PARENT_SCOPE)
  while(patterns)
    list(POP_FRONT patterns pattern layer)
    if(path MATCHES "^${pattern}")
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endwhile()
endfunction()
