import { useShortcut } from "../chords/ChordContext";
import { commandEnabled, commandLabel, type Command } from "./command";

interface CommandShortcutProps<C> {
  command: Command<C>;
  keys: NonNullable<Command<C>["keys"]>;
  context: C;
}

function CommandShortcut<C>({ command, keys, context }: CommandShortcutProps<C>) {
  const listed = keys.testId !== undefined;
  useShortcut(
    {
      chord: keys.chord,
      scope: keys.scope ?? "global",
      anyModifiers: keys.anyModifiers,
      label: listed ? commandLabel(command, context) : undefined,
      testId: keys.testId,
      handler: () => command.run(context),
    },
    commandEnabled(command, context),
  );
  return null;
}

export interface CommandShortcutsProps<C> {
  commands: readonly Command<C>[];
  context: C;
}

/**
 * Registers the keys of the enabled commands with the page's keyboard registry, in the table's
 * order; those with a test id are listed in the cheatsheet under their label.
 */
export function CommandShortcuts<C>({ commands, context }: CommandShortcutsProps<C>) {
  return commands.map((command) =>
    command.keys === undefined ? null : (
      <CommandShortcut key={command.id} command={command} keys={command.keys} context={context} />
    ),
  );
}
