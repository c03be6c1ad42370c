// A form over stored values that keeps the user's unsaved choices when the stored values change.
import { useState } from "react";

type Choice = string | number | boolean;
export type Choices<V> = { [K in keyof V]: Choice };

interface KeptState<V> {
  /** The stored values last seen. */
  stored: V;
  /** The stored values when the choices still unsaved were begun. */
  base: V;
  /** What the form shows. */
  values: V;
}

export interface KeptChoices<V> {
  values: V;
  stored: V;
  change: (patch: Partial<V>) => void;
  /** The fields whose stored value changed while a choice stayed unsaved; empty without one. */
  changedMeanwhile: (keyof V)[];
}

const fieldsOf = <V extends Choices<V>>(values: V) => Object.keys(values) as (keyof V)[];

const differing = <V extends Choices<V>>(a: V, b: V) =>
  fieldsOf(b).filter((field) => a[field] !== b[field]);

function initialKept<V extends Choices<V>>(stored: V): KeptState<V> {
  return { stored, base: stored, values: stored };
}

/** New stored values: a field with an unsaved choice keeps it, every other takes its new value. */
function keptThrough<V extends Choices<V>>(state: KeptState<V>, stored: V): KeptState<V> {
  const values = { ...stored };
  for (const field of differing(state.values, state.stored)) values[field] = state.values[field];
  const pending = differing(values, stored).length > 0;
  return { stored, base: pending ? state.base : stored, values };
}

function changedMeanwhile<V extends Choices<V>>(state: KeptState<V>): (keyof V)[] {
  if (differing(state.values, state.stored).length === 0) return [];
  return differing(state.base, state.stored);
}

/** The form's values over `stored`, which each render gives as the settings now hold them. */
export function useKeptChoices<V extends Choices<V>>(stored: V): KeptChoices<V> {
  const [state, setState] = useState(() => initialKept(stored));
  let current = state;
  if (differing(state.stored, stored).length > 0) {
    current = keptThrough(state, stored);
    setState(current);
  }
  return {
    values: current.values,
    stored: current.stored,
    change: (patch) => setState((last) => ({ ...last, values: { ...last.values, ...patch } })),
    changedMeanwhile: changedMeanwhile(current),
  };
}
