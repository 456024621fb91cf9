module top(input a, output y);

  always @(*) y = a;
endmodule
